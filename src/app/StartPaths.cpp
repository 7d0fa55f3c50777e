#include "app/StartPaths.h"

#include "app/Form1.h"
#include "cli/AddPaths.h"

#include <QTimer>

void AddStartPaths(Form1 &window, const Cli::Request &request)
{
    if (request.paths.isEmpty())
        return;
    // Queued as a drop is, so the window is on screen and responsive while a large folder is scanned.
    QTimer::singleShot(0, &window, [&window, paths = request.paths, pattern = request.pattern] {
        Cli::AddPaths(window.fileList(), paths, pattern, window, window.dialogs());
    });
}
