/*
 * Checks which source decides each folder: an explicit setting, an environment variable or a
 * built-in fallback. Each case changes the process environment through a guard object whose
 * destructor puts it back, so no case sees another's variables. The folders given to the
 * Set...Folder calls are process-wide and outside that guard, so the tests clear them by hand with
 * an empty string.
 */
#include "platform/app_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Sets or clears environment variables for one test and puts them back afterwards.
class Environment {
public:
    void Set(const char* name, const char* value) {
        const char* old = getenv(name);
        // Must run before the change below. The flag keeps an unset variable apart from one set to
        // an empty string, which the saved text alone cannot do.
        saved_.push_back({name, old ? std::string(old) : std::string(), old != nullptr});
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~Environment() {
        // Goes backwards because one variable may be saved twice: XDG_RUNTIME_DIR is saved with
        // its original value, then with "/run/user/1000". Undoing the newest first leaves the
        // original in place.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->had)
                setenv(it->name.c_str(), it->value.c_str(), 1);
            else
                unsetenv(it->name.c_str());
        }
    }

private:
    struct Saved {
        std::string name, value;
        bool had;
    };
    std::vector<Saved> saved_;
};

}  // namespace

TEST(AppPaths, ConfigFolderPrecedence) {
    // Each row drops the winner of an earlier one. An empty variable counts as unset, and a
    // relative XDG_CONFIG_HOME is passed over in favour of HOME.
    const struct {
        const char* set;  // --config-dir, or null
        const char* brisvane;
        const char* xdg;
        const char* home;
        std::string expected;
    } cases[] = {
        {"/opt/cfg", "/env/cfg", "/xdg", "/home/u", "/opt/cfg"},
        {nullptr, "/env/cfg", "/xdg", "/home/u", "/env/cfg"},
        {nullptr, nullptr, "/xdg", "/home/u", "/xdg/brisvane"},
        {nullptr, "", "", "/home/u", "/home/u/.config/brisvane"},
        {nullptr, nullptr, "relative", "/home/u", "/home/u/.config/brisvane"},
    };
    for (const auto& c : cases) {
        Environment env;
        env.Set("BRISVANE_CONFIG_DIR", c.brisvane);
        env.Set("XDG_CONFIG_HOME", c.xdg);
        env.Set("HOME", c.home);
        SetConfigFolder(c.set ? c.set : "");
        EXPECT_EQ(ConfigFolder(), c.expected);
    }
    SetConfigFolder("");
}

TEST(AppPaths, RuntimeAndDocumentsFolders) {
    {
        Environment env;
        env.Set("XDG_RUNTIME_DIR", "/run/user/1000");
        env.Set("TMPDIR", "/var/tmp");
        EXPECT_EQ(RuntimeFolder(), "/run/user/1000");
        env.Set("XDG_RUNTIME_DIR", nullptr);
        EXPECT_EQ(RuntimeFolder(), "/var/tmp");
        env.Set("TMPDIR", nullptr);
        EXPECT_EQ(RuntimeFolder(), "/tmp");
    }
    {
        Environment env;
        env.Set("HOME", "/home/u");
        SetHostDocumentsFolder("");
        EXPECT_EQ(HostDocumentsFolder(), "/home/u/Documents");
        SetHostDocumentsFolder("/data/docs");
        EXPECT_EQ(HostDocumentsFolder(), "/data/docs");
        SetHostDocumentsFolder("");
    }
    SetDataFolder("/usr/share/brisvane");
    EXPECT_EQ(DataFolder(), "/usr/share/brisvane");
    SetDataFolder("");
    EXPECT_FALSE(DataFolder().empty());
    SetDataFolder("");
}
