#pragma once

#include <QString>

class WindowPort;

// Where a run puts its results.
enum class SaveOption {
    Rename, // "Save results in folder of original file"
    Copy, // "Save results to this folder:"
    // Neither option is selected (the window's stored settings may say so): the window's run then leaves
    // every entry alone, and a plan and the journal take it for Rename.
    Neither,
};

// The standing choices a run reads: the shown "Shorten Option" text, "Match Case", the save option and the
// output folder (used in copy mode).
struct RunChoices {
    QString operationText;
    bool matchCase = false;
    SaveOption save = SaveOption::Rename;
    QString outputFolder;
};

// The choices as the window shows them now.
RunChoices ChoicesOf(const WindowPort &window);
