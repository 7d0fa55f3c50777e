#include "support/SettingsStore.h"

#include "support/Failure.h"

#include <QLocale>
#include <QSettings>

#include <cmath>

namespace {

const QString Organization = QStringLiteral("Dravenholt");
const QString Section = QStringLiteral("Velmora");

// A fresh store object for each use: nothing is cached between reads, so a value written by another
// running copy is what the next read sees.
QSettings openStore()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, Organization);
}

QString keyPath(const QString &key)
{
    return Section + QLatin1Char('/') + key;
}

QString defaultText(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return BooleanText(value.toBool());
    return value.toString();
}

// A decimal number as the store or a user may have written it, with spaces around it allowed.
bool readNumber(const QString &text, double *value)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    *value = QLocale::c().toDouble(trimmed, &ok);
    if (!ok)
        *value = QLocale::system().toDouble(trimmed, &ok);
    return ok && std::isfinite(*value);
}

} // namespace

QString GetSetting(const QString &key, const QVariant &defaultValue)
{
    const QVariant stored = openStore().value(keyPath(key));
    if (!stored.isValid())
        return defaultText(defaultValue);
    // A value edited by hand with an unquoted comma reads back as a list; it was one text.
    if (stored.typeId() == QMetaType::QStringList)
        return stored.toStringList().join(QStringLiteral(", "));
    return stored.toString();
}

void SaveSetting(const QString &key, const QString &value)
{
    QSettings store = openStore();
    const QString path = keyPath(key);
    // Writing the file takes a lock, a temporary file and a flush to the disk; a value that is stored
    // already (start-up writes back every choice it has just read) is left as it is.
    const QVariant stored = store.value(path);
    if (stored.typeId() == QMetaType::QString && stored.toString() == value)
        return;
    store.setValue(path, value);
    store.sync();
}

QString BooleanText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

qint16 ReadIntegerSetting(const QString &text)
{
    double value = 0;
    if (!readNumber(text, &value))
        throw Failure(QStringLiteral("Type mismatch"));
    value = std::nearbyint(value);
    if (value < -32768 || value > 32767)
        throw Failure(QStringLiteral("Overflow"));
    return static_cast<qint16>(value);
}

bool ReadBooleanSetting(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (trimmed.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0)
        return false;
    double value = 0;
    if (!readNumber(text, &value))
        throw Failure(QStringLiteral("Type mismatch"));
    return value != 0;
}
