/*
 * Builds the core for a test step by step and takes it down again. The first step that fails ends
 * the constructor early, so Error() must be checked before currentSource is used; the destructor
 * runs in full either way.
 */
#include "tests/support/core_setup.h"

#include "browser/file_source.h"
#include "device/device_source.h"
#include "platform/app_paths.h"
#include "platform/device_files.h"
#include "platform/settings_store.h"
#include "tests/support/test_sources.h"

CoreSetup::CoreSetup() {
    if (!SetDeviceRoot(root_.path(), &error_)) return;
    SetHostDocumentsFolder(root_.MakeFolder("Documents"));
    SetConfigFolder(config_.path());
    if (!StoreOpenDatabase(config_.path(), config_.MakeFolder("volatile"), &error_)) return;
    RemakeDeviceSource();
    currentSource = deviceSource;
}

CoreSetup::~CoreSetup() {
    DropDeviceSource();
    UnloadDeviceFilters();
    StoreCloseDatabase();
    std::string error;
    // "/" always exists; the next test sets its own root anyway.
    (void)SetDeviceRoot("/", &error);
}
