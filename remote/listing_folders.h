#pragma once
// The private folders that hold listing files, one per process, named
// "brisvane-listing-<pid>-XXXXXX". A run that was killed cannot remove its own, so the next
// start removes those of processes that no longer exist.
#include <string>

// The mkdtemp pattern of this process's listing folder under base.
std::string ListingFolderPattern(const std::string& base);
// Removes, under base, the listing folders (and the files in them) of processes that are gone.
// Folders of live processes, folders of other users and anything else are left alone.
void RemoveStaleListingFolders(const std::string& base);
