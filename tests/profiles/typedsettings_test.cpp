// What the editable size and bitrate fields take when a value is typed.
#include <gtest/gtest.h>

#include "profiles/typedsettings.h"

namespace {

using TypedSettings::Field;

TEST(TypedSettings, TakeValuesFromEndToEndAndRefuseJustOutside)
{
    const struct
    {
        Field field;
        const char* text;
        bool taken;
    } cases[] = {
        {Field::FrameSize, "16x16", true},
        {Field::FrameSize, "7680x4320", true},
        {Field::FrameSize, "1280x722", true},
        {Field::FrameSize, "15x16", false},
        {Field::FrameSize, "16x15", false},
        {Field::FrameSize, "7681x4320", false},
        {Field::FrameSize, "7680x4321", false},
        {Field::FrameSize, "0x0", false},
        {Field::FrameSize, "99999x99999", false},
        {Field::FrameSize, "4320x7680", false},
        {Field::FrameSize, "99999999999x480", false},
        {Field::FrameSize, "640x", false},
        {Field::FrameSize, "x480", false},
        {Field::FrameSize, "1e9", false},
        {Field::FrameSize, "-5", false},
        {Field::FrameSize, "-640x480", false},
        {Field::FrameSize, " 640x480", false},
        {Field::FrameSize, "640x480 ", false},
        {Field::FrameSize, "640X480", false},
        {Field::FrameSize, "641x480", false},
        {Field::FrameSize, "640x481", false},
        {Field::FrameSize, "8000x8000", false},
        {Field::FrameSize, "640*480", false},
        {Field::FrameSize, "Auto", false},
        {Field::FrameSize, "", false},
        {Field::VideoBitrate, "16", true},
        {Field::VideoBitrate, "100000", true},
        {Field::VideoBitrate, "16K", true},
        {Field::VideoBitrate, "100000K", true},
        {Field::VideoBitrate, "15", false},
        {Field::VideoBitrate, "100001", false},
        {Field::VideoBitrate, "100001K", false},
        {Field::VideoBitrate, "0", false},
        {Field::VideoBitrate, "-500", false},
        {Field::VideoBitrate, "1500k", false},
        {Field::VideoBitrate, "1.5M", false},
        {Field::VideoBitrate, "1e9", false},
        {Field::VideoBitrate, "640x", false},
        {Field::VideoBitrate, " 500", false},
        {Field::VideoBitrate, "", false},
        {Field::AudioBitrate, "8", true},
        {Field::AudioBitrate, "640K", true},
        {Field::AudioBitrate, "7", false},
        {Field::AudioBitrate, "641", false},
        {Field::AudioBitrate, "0K", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TypedSettings::accepts(c.field, c.text), c.taken) << int(c.field) << " " << c.text;
}

TEST(TypedSettings, VideoCodecsBoundTheSizesTheyTake)
{
    const struct
    {
        const char* codec;
        const char* size;
        bool taken;
    } cases[] = {
        {"MPEG-1", "4094x4094", true},
        {"MPEG-1", "4096x2160", false},
        {"MPEG-1", "2160x4096", false},
        {"MPEG-2", "4096x2160", true},
        {"H.263", "128x96", true},
        {"H.263", "176x144", true},
        {"H.263", "352x288", true},
        {"H.263", "704x576", true},
        {"H.263", "1408x1152", true},
        {"H.263", "320x240", false},
        {"H.263", "96x128", false},
        {"H.263", "1408x1152 ", false},
        {"H.263P", "320x240", true},
        {"H.264/MPEG-4 AVC", "1921x1080", false},
        {"H.264/MPEG-4 AVC", "7680x4320", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TypedSettings::accepts(Field::FrameSize, c.size, c.codec), c.taken)
            << c.codec << " " << c.size;
    EXPECT_EQ(TypedSettings::rangeNote(Field::FrameSize, "MPEG-1"),
              "Even sizes from 16x16 to 4094x4094");
    EXPECT_EQ(TypedSettings::rangeNote(Field::FrameSize, "H.263"),
              "H.263 only: 128x96, 176x144, 352x288, 704x576 or 1408x1152");
    EXPECT_EQ(TypedSettings::rangeNote(Field::FrameSize), "Even sizes from 16x16 to 7680x4320");
}

}  // namespace
