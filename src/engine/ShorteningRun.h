#pragma once

class Dialogs;
class FileList;
class WindowPort;

// "Start Shortening": gives every listed file its new name, renamed in its own folder or copied into the
// output folder, with progress on the window and "Done." at the end. The list itself never changes.
void PushButton2_Click(WindowPort &window, FileList &list, Dialogs &dialogs);
