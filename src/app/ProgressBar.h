#pragma once

#include <QProgressBar>

// A progress bar that shows its text exactly as given. QProgressBar reads "%p", "%v" and "%m" in its
// format as placeholders, and file names may hold them.
class ProgressBar final : public QProgressBar {
public:
    using QProgressBar::QProgressBar;

    // The text is also the bar's accessible description: a screen reader reads the bar's value as a
    // number only, and "Processing: " with the file name is what tells the user where the run is.
    void setDisplayedText(const QString &text)
    {
        m_text = text;
        setAccessibleDescription(text);
        update();
    }
    QString text() const override { return m_text; }

private:
    QString m_text;
};
