#pragma once
// Routines every screen uses to look right in both forms: which form runs (the keypad form or
// the touch form), fitting the main window to the input panel, and the semi-bold label font.
#include <QFont>
#include <QRect>
#include <cstdint>
#include <string>

class QWidget;

// 1 once the form is the touch form ("PocketPC"); never reset.
extern uint8_t isPocketPC;
extern int32_t osMajorVersion;

// The platform type text (from --platform-type); read by DetectPlatform.
void SetPlatformTypeText(const std::string& type);
void DetectPlatform();

constexpr int kSettingInputPanel = 0xE0;

// What the input panel leaves of the desktop.
struct InputPanelInfo {
    bool available = false;  // an input panel has been seen on this desktop
    QRect visibleDesktop;
    bool shown = false;
    bool docked = false;
};
InputPanelInfo QueryInputPanel(QWidget* window);

// Acts only on the input-panel setting (0xE0): resizes window to the visible desktop (less
// its soft-key bar unless the panel is shown and docked). panel: the information to use, or
// null to ask the desktop. Answers 1 when the window was resized.
int FitToInputPanel(QWidget* window, int setting, const InputPanelInfo* panel = nullptr);

// The system font at weight 600, for dialog labels.
QFont MakeBoldFont();
