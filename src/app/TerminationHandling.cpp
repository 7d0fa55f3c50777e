#include "app/TerminationHandling.h"

#include "app/Form1.h"
#include "platform/TerminationSignals.h"

#include <QApplication>

void EndOnTerminationSignals(Form1 &window)
{
    TerminationSignals::install(&window, [&window](int) {
        window.close();
        // A box in front of the window would keep the program waiting for an answer nobody gives.
        if (QWidget *box = QApplication::activeModalWidget(); box && box != &window)
            box->close();
    });
}
