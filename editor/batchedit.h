#pragma once
// The editor's text widget.

#include <QPlainTextEdit>

class BatchEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit BatchEdit(QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;
};
