#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it at the end.
#include <string>

class TempFolder {
public:
    TempFolder();
    // Under base instead, when base is a writable folder.
    explicit TempFolder(const std::string& base);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    // Writes a file below the folder (folders on the way are made); answers its full path.
    std::string WriteFile(const std::string& relative, const std::string& content) const;
    std::string MakeFolder(const std::string& relative) const;
    static std::string ReadFile(const std::string& fullPath);

private:
    std::string path_;
};
