#pragma once
// Long words from outside (certificate subjects, host names, paths) in labels that wrap: a
// word wider than a narrow screen would widen its page and push the rest out of sight.
#include <QString>

// text with a zero-width break opportunity after the punctuation of each long word (",", ".",
// "/", "\", "=", ":", "_", "-", "@") and, where a long word has none, after every 16th
// character. Words of up to 16 characters and the text's characters stay as they are.
QString WithBreaks(const QString& text);
