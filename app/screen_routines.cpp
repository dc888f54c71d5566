#include "app/screen_routines.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QInputMethod>
#include <QLabel>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "app/soft_key_bar.h"
#include "resources/resource_tables.h"

uint8_t isPocketPC = 0;
int32_t osMajorVersion = 0;

namespace {

std::string platformType = "Smartphone";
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
    if (!(info.shown && info.docked)) {
        if (SoftKeyBar* bar = SoftKeyBarOf(window)) height -= bar->height();
    }
    window->resize(width, height);
    return 1;
}

int SetupDialogPage(QWidget* dialog, int barNumber, int initFlags, bool takeOverBack) {
    if (!dialog) return 0;
    dialog->setProperty("dialogInitFlags", initFlags);
    // A full-screen page: as large as the window it belongs to.
    if (QWidget* owner = dialog->parentWidget()) dialog->resize(owner->window()->size());
    SoftKeyBar* bar = SoftKeyBar::Make(dialog, barNumber);
    if (!bar) return 0;
    if (auto* box = qobject_cast<QBoxLayout*>(dialog->layout())) {
        box->addWidget(bar);
    } else {
        int height = bar->sizeHint().height();
        bar->setGeometry(0, dialog->height() - height, dialog->width(), height);
    }
    dialog->setProperty("takesBackKey", takeOverBack);
    return 1;
}

int SetSoftKeyText(QWidget* window, int newCommand, int buttonCommand, int stringNumber) {
    SoftKeyBar* bar = SoftKeyBarOf(window);
    if (!bar) return 1;
    const char16_t* text = LoadResourceString(stringNumber);
    QString label = text ? QString::fromUtf16(text).left(259) : QString();
    bar->SetButton(buttonCommand, newCommand, label);
    return 1;
}

void StretchDialogControls(QWidget* dialog, const QFont* font) {
    if (!dialog) return;
    int width = dialog->contentsRect().width();
    const auto children = dialog->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* control : children) {
        if (control->isWindow() || qobject_cast<SoftKeyBar*>(control)) continue;
        // Unnamed labels are the dialog's captions.
        if (font && control->objectName().isEmpty() && qobject_cast<QLabel*>(control)) {
            control->setFont(*font);
            control->update();
        }
        int x = control->x();
        int newWidth = x <= 10 ? width - 2 * x : width - x - 3;
        control->resize(newWidth, control->height());
    }
}

QFont MakeBoldFont() {
    QFont font = QGuiApplication::font();
    font.setWeight(QFont::DemiBold);  // 600
    return font;
}
