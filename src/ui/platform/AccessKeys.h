#pragma once
// Access keys (Alt + the underlined letter) for the labels and buttons of
// the program's dialogs, as the menus have them. The dialogs keep their
// texts; when a dialog is first shown every button, check box, radio button,
// checkable group box and field label whose text has no access key yet gets
// one: the first letter of a word that no other control of the dialog uses,
// else any free letter. A label without a buddy is given the field beside
// it (the next cell of its grid row, the next widget of its row layout), so
// its key moves the focus there.

#include <QObject>

class QWidget;

void AssignAccessKeys(QWidget* window);

// Installed once on the application: assigns the keys of each dialog when it
// is first shown.
class AccessKeyAssigner : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
