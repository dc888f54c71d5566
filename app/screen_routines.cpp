/*
 * Keeps the process-wide form flag and works out how much of the desktop the on-screen keyboard
 * leaves, so that a window can be fitted into it. SetPlatformTypeText has to come before
 * DetectPlatform, which compares the stored text. FitToInputPanel uses the measurements it is
 * given or has QueryInputPanel take them.
 */
#include "app/screen_routines.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "app/soft_key_bar.h"

uint8_t isPocketPC = 0;
int32_t osMajorVersion = 0;

namespace {

std::string platformType = "Smartphone";
// Stays true once a keyboard with a non-empty rectangle was seen, so a hidden keyboard still
// counts as available.
bool inputPanelSeen = false;

}  // namespace

void SetPlatformTypeText(const std::string& type) {
    platformType = type;
}

void DetectPlatform() {
    // Only the first 64 characters of the form's name count.
    if (platformType.substr(0, 64) == "PocketPC") isPocketPC = 1;
    osMajorVersion = 4;
}

InputPanelInfo QueryInputPanel(QWidget* window) {
    InputPanelInfo info;
    QInputMethod* method = QGuiApplication::inputMethod();
    QRectF keyboard = method ? method->keyboardRectangle() : QRectF();
    if (!keyboard.isEmpty()) inputPanelSeen = true;
    info.available = inputPanelSeen;
    QScreen* screen =
        window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        info.available = false;
        return info;
    }
    info.visibleDesktop = screen->availableGeometry();
    info.shown = method && method->isVisible() && !keyboard.isEmpty();
    // An on-screen keyboard on Linux always takes its room from the desktop.
    info.docked = info.shown;
    if (info.shown && window && window->windowHandle()) {
        // The keyboard rectangle is in window coordinates, the desktop in global ones. With a
        // desktop from 0 to 799 and a keyboard top at 500, the bottom becomes 499.
        QPoint top = window->windowHandle()->mapToGlobal(keyboard.topLeft().toPoint());
        if (top.y() > info.visibleDesktop.top() && top.y() <= info.visibleDesktop.bottom())
            info.visibleDesktop.setBottom(top.y() - 1);
    }
    return info;
}

int FitToInputPanel(QWidget* window, int setting, const InputPanelInfo* panel) {
    if (setting != kSettingInputPanel || !window) return 0;
    InputPanelInfo info = panel ? *panel : QueryInputPanel(window);
    if (!info.available) return 0;
    int width = info.visibleDesktop.width();
    int height = info.visibleDesktop.height();
    // An 800-pixel desktop with a 30-pixel bar gives the window a height of 770.
    if (!(info.shown && info.docked)) {
        if (SoftKeyBar* bar = SoftKeyBarOf(window)) height -= bar->height();
    }
    window->resize(width, height);
    return 1;
}

QFont MakeBoldFont() {
    QFont font = QGuiApplication::font();
    font.setWeight(QFont::DemiBold);  // 600
    return font;
}
