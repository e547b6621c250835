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

}  // namespace
