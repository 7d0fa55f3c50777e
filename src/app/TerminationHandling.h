#pragma once

class Form1;

// Ends the program on SIGTERM (as at log-out), SIGINT and SIGHUP the way closing its window does: a run,
// a folder scan or the loading of the sample files stops before its next item, a message box that waits
// for an answer is closed, and the program ends with nothing of its own left on disk.
void EndOnTerminationSignals(Form1 &window);
