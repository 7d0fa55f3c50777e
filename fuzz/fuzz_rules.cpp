// The rules file on arbitrary bytes: reading never crashes, a file that reads is written back with every
// key and reads again to the same rule set, and writing that rule set again gives the same bytes.
// Nothing else is touched: no file is read or written.
//
// Input: the file's bytes.

#include "FuzzInput.h"

#include "rules/RulesFile.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const Rules::RulesReading reading = Rules::ReadRules(bytes);
    if (!reading.ok()) {
        if (!reading.rules.steps.isEmpty())
            Broken("a file that does not read gave steps", reading.error.toUtf8());
        return 0;
    }
    const QByteArray written = Rules::WriteRules(reading.rules);
    const Rules::RulesReading again = Rules::ReadRules(written);
    if (!again.ok())
        Broken("the written file does not read", again.error.toUtf8() + "\n" + written);
    if (!(again.rules == reading.rules))
        Broken("the written file reads to another rule set", "read:\n" + bytes + "\nwritten:\n" + written);
    if (Rules::WriteRules(again.rules) != written)
        Broken("writing the same rule set twice gave other bytes", written);
    return 0;
}
