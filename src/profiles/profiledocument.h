#pragma once

#include <QString>
#include <QStringList>

class QComboBox;

// One combo's worth of a profile: its items and which one is current (-1: none).
struct ProfileChoice
{
    QStringList items;
    int current = -1;
};

// What one profile document offers, in the reader's combo order.
struct ProfileChoices
{
    ProfileChoice vcodec, vsize, vbitrate, vframeRate;
    ProfileChoice acodec, asampleRate, abitrate, achannels;
    int vcodecIndex = 0;
    int acodecIndex = 0;
};

// The eight combos a profile fills; the main window and the settings dialog each
// hand in their own.
struct ProfileCombos
{
    QComboBox* vcodec = nullptr;
    QComboBox* vsize = nullptr;
    QComboBox* vbitrate = nullptr;
    QComboBox* vframeRate = nullptr;
    QComboBox* acodec = nullptr;
    QComboBox* asampleRate = nullptr;
    QComboBox* abitrate = nullptr;
    QComboBox* achannels = nullptr;
};

namespace ProfileDocument {

inline constexpr char kProfileFolder[] = "profile";

// Parses a profile document's text; false when it is not well-formed XML.
bool parse(const QByteArray& xml, ProfileChoices* out);

// Reads "profile/" + fileName relative to the current directory, which it never
// changes: other threads resolve relative names meanwhile. False when the file is
// missing, unreadable or not well-formed.
bool read(const QString& fileName, ProfileChoices* out);

// Empties the eight combos, then fills them from the named profile. On failure the
// combos stay empty and the two indexes keep their values.
void load(const QString& fileName, const ProfileCombos& combos, int* vcodecIndex,
          int* acodecIndex);

}  // namespace ProfileDocument
