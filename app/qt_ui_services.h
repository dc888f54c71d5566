#pragma once
// The Qt implementation of what the core asks of the screen. Work that touches widgets runs on
// the window thread: posted when nothing is answered, a blocking call when an answer is needed.
#include "platform/ui_services.h"

const UiServices* QtUiServices();

// While shutting down, threads waiting for the window thread get the default answer at once
// (No or OK for boxes) and nothing new is shown.
void SetUiShuttingDown(bool shuttingDown);

// Window thread: puts the Remote view's connection mark (lock or "insecure") in front of the
// listed title again, as the current place's connection now stands.
void RefreshTitleMark();
