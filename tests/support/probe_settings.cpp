// A second running copy of the settings store, for tests: "get KEY DEFAULT" prints the value's UTF-16
// code units in hex; "set KEY HEXVALUE" stores a value given the same way.
#include "support/SettingsStore.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

QString fromHex(const QString &hex)
{
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    return QString(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2);
}

QString toHex(const QString &text)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2).toHex());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("get")) {
        QTextStream(stdout) << toHex(GetSetting(args[2], fromHex(args[3]))) << '\n';
        return 0;
    }
    if (args.size() == 4 && args[1] == QLatin1String("set")) {
        SaveSetting(args[2], fromHex(args[3]));
        return 0;
    }
    return 2;
}
