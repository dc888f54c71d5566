#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("Ftp Brisvane %s\n", BRISVANE_VERSION);
            return 0;
        }
    }
    std::printf("Usage: brisvane [--help] [--version]\n");
    return 0;
}
