#pragma once
// Routines every screen uses to look right on both platforms: which platform runs, fitting
// the main window to the input panel, full-screen dialog pages with their own soft-key bar,
// soft-key texts, stretching a dialog's controls to its width, and the semi-bold label font.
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

// Makes dialog a full-screen page with a soft-key bar from bar resource barNumber; with
// takeOverBack the Back key is the dialog's. Answers 0 when the bar cannot be made.
int SetupDialogPage(QWidget* dialog, int barNumber, int initFlags, bool takeOverBack);

// Gives the soft key that now carries buttonCommand the text of string stringNumber and the
// command newCommand. Answers 1.
int SetSoftKeyText(QWidget* window, int newCommand, int buttonCommand, int stringNumber);

// Stretches every child control of dialog to the dialog's width: a control at x <= 10 gets
// W - 2x, any other W - x - 3; heights and positions stay. With a font, unnamed labels get it.
void StretchDialogControls(QWidget* dialog, const QFont* font);

// The system font at weight 600, for dialog labels.
QFont MakeBoldFont();
