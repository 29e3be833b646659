#pragma once

#include <QDialog>
#include <QLabel>

namespace tolvane {

// The about box: a banner, the program's name and version, and its licence.
class TAbout_F : public QDialog {
    Q_OBJECT
public:
    explicit TAbout_F(QWidget* parent = nullptr);

    QLabel* Image1; // the banner
    QLabel* Label1; // "Tolvane Test Paper Generation System"
    QLabel* Label2; // "Version 1.0"
    QLabel* Label3; // the licence
};

} // namespace tolvane
