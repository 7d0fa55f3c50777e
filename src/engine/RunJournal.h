#pragma once

// The record of one run, kept so the run can be undone: its format (RunJournalFormat.h), the folder the
// journals live in and its housekeeping (RunJournalFolder.h), and the writer that keeps the record as the
// run goes (RunJournalWriter.h).

#include "engine/RunJournalFolder.h"
#include "engine/RunJournalFormat.h"
#include "engine/RunJournalWriter.h"
