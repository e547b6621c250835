#include "app/settings.h"

#include <QDir>
#include <QStandardPaths>

#include "app/product.h"
#include "conversion/addingrules.h"

AppSettings::AppSettings(const QString& file) : m_settings(file, QSettings::IniFormat) {}

QString AppSettings::defaultFile()
{
    return product::kSettingsFile;
}

QString AppSettings::productFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/" +
           product::kName;
}

QString AppSettings::defaultOutputFolder()
{
    return QDir::toNativeSeparators(productFolder() + "/output");
}

QString AppSettings::defaultSnapshotFolder()
{
    return QDir::toNativeSeparators(productFolder() + "/snap");
}

QString AppSettings::defaultOpenFolder()
{
    return QDir::toNativeSeparators(
        QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

QString AppSettings::withTrailingSeparator(const QString& folder)
{
    for (const QChar separator : {QChar('\\'), QChar('/')}) {
        if (folder.contains(separator))
            return folder.endsWith(separator) ? folder : folder + separator;
    }
    return folder;
}

QString AppSettings::outputFolder() const
{
    const QString folder = m_settings.value(kOutput, defaultOutputFolder()).toString();
    return AddingRules::isUsableOutputFolder(folder) ? folder : defaultOutputFolder();
}

void AppSettings::setOutputFolder(const QString& folder)
{
    m_settings.setValue(kOutput, folder);
}

QString AppSettings::snapshotFolder() const
{
    return m_settings.value(kSnapshot, defaultSnapshotFolder()).toString();
}

void AppSettings::setSnapshotFolder(const QString& folder)
{
    m_settings.setValue(kSnapshot, withTrailingSeparator(folder));
}

QString AppSettings::openFolder() const
{
    return m_settings.value(kOpenFolder, defaultOpenFolder()).toString();
}

void AppSettings::setOpenFolder(const QString& folder)
{
    m_settings.setValue(kOpenFolder, folder);
}

bool AppSettings::updateEnabled() const
{
    return m_settings.value(kUpdateEnabled, true).toBool();
}

void AppSettings::setUpdateEnabled(bool on)
{
    m_settings.setValue(kUpdateEnabled, on);
}

int AppSettings::updateCycle(int fallback) const
{
    return intValue(kUpdateCycle, fallback);
}

void AppSettings::setUpdateCycle(int cycle)
{
    m_settings.setValue(kUpdateCycle, cycle);
}

int AppSettings::lastCheckDay(int fallback) const
{
    return intValue(kLastCheckDay, fallback);
}

void AppSettings::setLastCheckDay(int day)
{
    m_settings.setValue(kLastCheckDay, day);
}

int AppSettings::afterConvert() const
{
    return intValue(kAfterConvert, DoNothing);
}

void AppSettings::setAfterConvert(int action)
{
    m_settings.setValue(kAfterConvert, action);
}

int AppSettings::intValue(const char* key, int fallback) const
{
    bool ok = false;
    const int value = m_settings.value(key, fallback).toInt(&ok);
    return ok ? value : fallback;
}
