"""The known-exceptions lists of the structure checks: one entry per line, '#' starts a
comment. A check fails on an entry that is new and on a listed one that is gone, so a list
only shrinks."""


def read_entries(path):
    with open(path, encoding="utf-8") as f:
        return [l.strip() for l in f if l.strip() and not l.lstrip().startswith("#")]


def report(check, list_name, new_title, new_lines, rule, gone_lines, summary):
    """Prints what is new (with the rule it breaks) and what is gone; answers the exit code."""
    if new_lines:
        print(new_title)
        for line in new_lines:
            print("  " + line)
        print(rule)
    if gone_lines:
        print(f"Listed in {list_name} but gone:")
        for line in gone_lines:
            print("  " + line)
        print(f"Good: remove those lines from {list_name}, so the list only shrinks.")
    if new_lines or gone_lines:
        return 1
    print(f"{check}: {summary}")
    return 0
