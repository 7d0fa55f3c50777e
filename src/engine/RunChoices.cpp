/*
 * Reads the window's current choices into a RunChoices; copy mode wins over rename mode, and with
 * neither selected the save option is Neither.
 */
#include "engine/RunChoices.h"

#include "support/WindowPort.h"

RunChoices ChoicesOf(const WindowPort &window)
{
    RunChoices choices;
    choices.operationText = window.shownOperationText();
    choices.matchCase = window.matchCase();
    choices.save = window.copyMode() ? SaveOption::Copy
        : window.renameMode()        ? SaveOption::Rename
                                     : SaveOption::Neither;
    choices.outputFolder = window.outputFolderText();
    return choices;
}
