#pragma once

#include <QSettings>
#include <QString>

// The preferences file. Every user opens it when it needs a value, so a write is
// seen by the next reader at once and no cache can go stale.
class AppSettings
{
public:
    static constexpr char kOutput[] = "/config/Output";
    static constexpr char kSnapshot[] = "/config/Snapshot";
    static constexpr char kOpenFolder[] = "/config/folder";
    static constexpr char kUpdateEnabled[] = "/config/update1";
    static constexpr char kUpdateCycle[] = "/config/update2";
    static constexpr char kLastCheckDay[] = "/config/data";
    static constexpr char kAfterConvert[] = "/config/down";

    enum UpdateCycle { EveryDay = 0, EveryWeek = 1, EveryMonth = 2 };
    enum AfterConvert { DoNothing = 0, ShutDown = 1 };

    // The relative name resolves against the current directory, as every user but
    // the automatic update check expects.
    explicit AppSettings(const QString& file = defaultFile());

    static QString defaultFile();
    static QString productFolder();          // Documents + product name
    static QString defaultOutputFolder();
    static QString defaultSnapshotFolder();
    static QString defaultOpenFolder();      // the Desktop

    // A snapshot folder is stored ending in its separator; other folders are not.
    static QString withTrailingSeparator(const QString& folder);

    // A stored folder no one could choose (a hand edit) gives the default.
    QString outputFolder() const;
    void setOutputFolder(const QString& folder);
    QString snapshotFolder() const;
    void setSnapshotFolder(const QString& folder);
    QString openFolder() const;
    void setOpenFolder(const QString& folder);

    bool updateEnabled() const;
    void setUpdateEnabled(bool on);
    int updateCycle(int fallback) const;
    void setUpdateCycle(int cycle);
    int lastCheckDay(int fallback) const;
    void setLastCheckDay(int day);
    int afterConvert() const;
    void setAfterConvert(int action);

    bool contains(const QString& key) const { return m_settings.contains(key); }

private:
    // Values only a hand edit can spoil fall back to the reader's default.
    int intValue(const char* key, int fallback) const;

    mutable QSettings m_settings;
};
