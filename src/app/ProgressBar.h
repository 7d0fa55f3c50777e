#pragma once

#include <QProgressBar>

// A progress bar that shows its text exactly as given. QProgressBar reads "%p", "%v" and "%m" in its
// format as placeholders, and file names may hold them.
class ProgressBar final : public QProgressBar {
public:
    using QProgressBar::QProgressBar;

    void setDisplayedText(const QString &text)
    {
        m_text = text;
        update();
    }
    QString text() const override { return m_text; }

private:
    QString m_text;
};
