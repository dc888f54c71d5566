#pragma once
// The text of the properties page: sizes, dates, folder totals and attribute tags of one entry
// of a file source. Qt-free; the page itself (shared/properties_dialog.*) draws it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "browser/file_source.h"

// Writes a byte count as ByteSizeText does ("900 B", "2.0 KiB", "4.7 GiB"). capacity counts
// the terminator. Answers 1.
int FormatSize(uint32_t low, uint32_t high, char16_t* output, size_t capacity = 32);

// Writes the local date of a file time (100-ns units since 1601, UTC) in the user's short
// date form, as the screen writes dates (Ui().formatDate: the locale's on the Qt side,
// year-month-day without a screen). A time the C library cannot convert gives the date of
// all-zero calendar fields.
void FormatFileDate(uint64_t fileTime, char16_t* output, size_t size);

// Counts of a folder: its direct contents and its whole tree. Sizes add the low 32 bits of
// each file's size and wrap past 4 GiB.
struct FolderTally {
    std::u16string path;  // input: the folder counted
    uint32_t folders = 0;
    uint32_t files = 0;
    uint32_t allFolders = 0;
    uint32_t allFiles = 0;
    uint32_t size = 0;
    uint32_t allSize = 0;
};

// Fills tally through source (nothing to count when null). Entries named "." and ".." are
// skipped, and a symbolic link (attribute 0x400) is counted without being entered, so a link
// loop cannot send the count round forever. Answers 0 (all counters 0) when the folder cannot
// be enumerated, else 1.
int CountFolder(FolderTally* tally, FileSource* source);

// Appends one tag per attribute bit, in bit order (" ARC", " CMP", " DIR", ...).
// 0x40 gives both " ENC" and " INROM": one bit stands for both.
void AppendAttributeTags(uint32_t attributes, std::u16string* text);

// What the properties page shows for path. Lines end in "\r".
struct PropertiesContent {
    std::u16string text;
    bool isFolder = false;
    int32_t iconIndex = -1;  // the system icon index from GetFileInfo, -1 for none
};

// What the listing said of an entry (its row keeps it): attributes, whole size, last write.
struct ListedEntry {
    uint32_t attributes = 0;
    uint64_t size = 0;
    uint64_t time = 0;
};

// Builds the page's text for path through source (an empty content when null). For a folder the
// tree is counted unless countFolder is false; the text then ends in "Determining Folder
// Size", which the page shows while the count runs. Never longer than 2047 units.
// listed: the row's entry. The Device source is asked about the path itself (it knows the
// creation and access times too); other sources show the listed entry, because a server
// answers no attribute query for an entry by its own path. A failed query falls back to it.
// A source with kSourceFileFacts gives a listed file's exact size and time where it can.
PropertiesContent BuildPropertiesContent(const char16_t* path, FileSource* source, bool countFolder,
                                         const ListedEntry* listed = nullptr);
