#pragma once
// The About page: the product's name and version.
#include "app/dialogs/dialog_page.h"

class AboutPage : public DialogPage {
    Q_OBJECT
public:
    explicit AboutPage(QWidget* owner);
};

// The version text shown on the page ("Version 0.1.0").
QString AboutVersionText();
