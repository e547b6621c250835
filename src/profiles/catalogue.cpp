#include "catalogue.h"

#include <QSet>

namespace ProfileCatalogue {

namespace {

const DeviceCategory kCategories[kCategoryCount] = {
    {0, "General Video", 10},
    {1, "General Audio", 11},
    {2, "iPad", 4},
    {3, "iPhone", 6},
    {4, "iPod", 12},
    {5, "Apple TV", 3},
    {6, "HD-Video", 11},
    {7, "XBox360", 13},
    {8, "PSP", 4},
    {9, "PS3", 11},
    {10, "Wii", 2},
    {11, "Mobile Phone", 38},
    {12, "Android", 12},
    {13, "Android Pad", 4},
    {14, "Windows Phone", 3},
};

// Texts are used character for character: "BlackBerry  AVI Video" keeps its two
// blanks and "iPad2_ h264_hd" its blank after the underscore.
const FormatEntry kFormats[kFormatCount] = {
    // category, format, display name, profile file, output word
    // 0 General Video
    {0, 0, "AVI - Audio-Video Interleaved(*.avi)", "avi.format.xml", "AVI"},
    {0, 1, "ASF - Advanced Streaming Format(*.asf)", "asf.format.xml", "ASF"},
    {0, 2, "MP4 - MPEG-4 Video(*.mp4)", "mp4.format.xml", "MP4"},
    {0, 3, "MOV - QuickTime Video(*.mov)", "mov.format.xml", "MOV"},
    {0, 4, "DivX - Video(*.avi)", "divx.format.xml", "AVI"},
    {0, 5, "Xvid - Video(*.avi)", "xvid.format.xml", "AVI"},
    {0, 6, "MPEG1 - Video(*.mpg)", "mpeg1.format.xml", "MPG"},
    {0, 7, "MPEG2 - Video(*.mpg)", "mpeg2.format.xml", "MPG"},
    {0, 8, "FLV - Flash Video Format(*.flv)", "flv.format.xml", "FLV"},
    {0, 9, "MKV - Matroska Video Format(*.mkv)", "mkv.format.xml", "MKV"},
    // 1 General Audio
    {1, 0, "AAC - Advanced Audio Coding(*.aac)", "aac.format.xml", "AAC"},
    {1, 1, "AC3 - Dolby Digital AC-3(*.ac3)", "ac3.format.xml", "AC3"},
    {1, 2, "AIFF - Audio Interchange File Format(*.aiff)", "aiff.format.xml", "AIFF"},
    {1, 3, "AMR - Adaptive Multi-Rate Format(*.amr)", "amr.format.xml", "AMR"},
    {1, 4, "AU - Sun AU Format(*.au)", "au.format.xml", "AU"},
    {1, 5, "FLAC - Free Lossless Audio Codec(*.flac)", "flac.format.xml", "FLAC"},
    {1, 6, "M4A - MPEG-4 Audio(*.m4a)", "m4a.format.xml", "M4A"},
    {1, 7, "MP2 - MPEG Layer-2 Audio(*.mp2)", "mp2.format.xml", "MP2"},
    {1, 8, "MP3 - MPEG Layer-3 Audio(*.mp3)", "mp3.format.xml", "MP3"},
    {1, 9, "WAV - WaveForm Audio(*.wav)", "wav.format.xml", "WAV"},
    {1, 10, "WMA - Windows Media Audio(*.wma)", "wma.format.xml", "WMA"},
    // 2 iPad
    {2, 0, "iPad - H.264 Video(*.mp4)", "ipad_h264.format.xml", "MP4"},
    {2, 1, "iPad - H.264 HD Video(*.mp4)", "ipad_h264_hd.format.xml", "MP4"},
    {2, 2, "iPad - MPEG4 Video(*.mp4)", "ipad_mpeg4.format.xml", "MP4"},
    {2, 3, "iPad2 - H.264 HD Video(*.mp4)", "iPad2_ h264_hd.format.xml", "MP4"},
    // 3 iPhone
    {3, 0, "iPhone - H.264 Video(*.mp4)", "iphone_h264.format.xml", "MP4"},
    {3, 1, "iPhone - H.264 Video for TV(*.mp4)", "iphone_h264_tv.format.xml", "MP4"},
    {3, 2, "iPhone4 - H.264 Video(*.mp4)", "iphone4_h264.format.xml", "MP4"},
    {3, 3, "iPhone4 - MPEG4 Video(*.mp4)", "iphone4_mpeg4.format.xml", "MP4"},
    {3, 4, "iPhone - MPEG4 Video(*.mp4)", "iphone_mpeg4.format.xml", "MP4"},
    {3, 5, "iPhone - MPEG4 Video for TV(*.mp4)", "iphone_mpeg4_tv.format.xml", "MP4"},
    // 4 iPod
    {4, 0, "iPod - H.264 Video(*.mp4)", "ipod_h264.format.xml", "MP4"},
    {4, 1, "iPod - H.264 Video for TV(*.mp4)", "ipod_h264_tv.format.xml", "MP4"},
    {4, 2, "iPod - MPEG4 Video(*.mp4)", "ipod_mpeg4.format.xml", "MP4"},
    {4, 3, "iPod - MPEG4 Video for TV(*.mp4)", "ipod_mpeg4_tv.format.xml", "MP4"},
    {4, 4, "iPod - Nano5 H.264 Video(*.mp4)", "ipodnano5_h264.format.xml", "MP4"},
    {4, 5, "iPod - Nano5 MPEG4 Video(*.mp4)", "ipodnano5_mpeg4.format.xml", "MP4"},
    {4, 6, "iPod - Nano5 MPEG4 Video(*.m4v)", "ipodnano5_m4v.format.xml", "M4V"},
    {4, 7, "iPod - Touch H.264 Video(*.mp4)", "ipodtouch_h264.format.xml", "MP4"},
    {4, 8, "iPod - Touch H.264 Video for TV(*.mp4)", "ipodtouch_h264_tv.format.xml", "MP4"},
    {4, 9, "iPod - Touch MPEG4 Video(*.mp4)", "ipodtouch_mpeg4.format.xml", "MP4"},
    {4, 10, "iPod - Touch MPEG4 Video for TV(*.mp4)", "ipodtouch_mpeg4_tv.format.xml", "MP4"},
    {4, 11, "iPod - Touch MPEG4 Video(*.m4v)", "ipodtouch_m4v.format.xml", "M4V"},
    // 5 Apple TV
    {5, 0, "Apple TV - MPEG4 Video(*.mp4)", "AppleTV_mpeg4.format.xml", "MP4"},
    {5, 1, "Apple TV - H.264 HD Video(*.mp4)", "AppleTV_h264_hd.format.xml", "MP4"},
    {5, 2, "Apple TV - H.264 Video(*.mp4)", "AppleTV_h264_normal.format.xml", "MP4"},
    // 6 HD-Video
    {6, 0, "MOV - MOV HD Video(*.mov)", "mov_hd.format.xml", "MOV"},
    {6, 1, "ASF - ASF HD Video(*.asf)", "asf_hd.format.xml", "ASF"},
    {6, 2, "AVI - AVI HD Video(*.avi)", "avi_hd.format.xml", "AVI"},
    {6, 3, "DivX - DivX HD Video(*.avi)", "divx_hd.format.xml", "AVI"},
    {6, 4, "H.264 - H.264 HD Video(*.mp4)", "h264_hd_mpeg4.format.xml", "MP4"},
    {6, 5, "MPEG2 - MPEG2 HD Video(*.mpg)", "mpeg2_hd.format.xml", "MPG"},
    {6, 6, "MPEG2 - MPEG2-TS HD Video(*.ts)", "mpeg2_ts.format.xml", "TS"},
    {6, 7, "MPEG4 - MPEG4 HD Video(*.mp4)", "mpeg4_hd.format.xml", "MP4"},
    {6, 8, "WMV - WMV HD Video(*.wmv)", "wmv_hd.format.xml", "WMV"},
    {6, 9, "Xvid - Xvid HD Video(*.avi)", "xvid_hd.format.xml", "AVI"},
    {6, 10, "MKV - Matroska HD Video Format(*.mkv)", "mkv_hd.format.xml", "MKV"},
    // 7 XBox360
    {7, 0, "Xbox - DivX Video(*.avi)", "Xbox_divx.format.xml", "AVI"},
    {7, 1, "Xbox - DivX HD Video(*.avi)", "Xbox_divx_hd.format.xml", "AVI"},
    {7, 2, "Xbox - H.264 Video(*.mov)", "Xbox_h264_normal.format.xml", "MOV"},
    {7, 3, "Xbox - H.264 HD Video(*.mov)", "Xbox_h264_hd.format.xml", "MOV"},
    {7, 4, "Xbox - MPEG2 Video(*.mpg)", "Xbox_mpeg2_normal.format.xml", "MPG"},
    {7, 5, "Xbox - MPEG2 PS-HD Video(*.mpg)", "Xbox_mpeg2_hd.format.xml", "MPG"},
    {7, 6, "Xbox - MPEG2 TS-HD Video(*.mpg)", "Xbox_mpeg2_ts_hd.format.xml", "TS"},
    {7, 7, "Xbox - MPEG4 Video(*.mov)", "Xbox_mpeg4_normal.format.xml", "MOV"},
    {7, 8, "Xbox - MPEG4 HD Video(*.mov)", "Xbox_mpeg4_hd.format.xml", "MOV"},
    {7, 9, "Xbox - WMV Video(*.wmv)", "Xbox_wmv_normal.format.xml", "WMV"},
    {7, 10, "Xbox - WMV HD Video(*.wmv)", "Xbox_wmv_hd.format.xml", "WMV"},
    {7, 11, "Xbox - Xvid Video(*.avi)", "Xbox_xvid_normal.format.xml", "AVI"},
    {7, 12, "Xbox - Xvid HD Video(*.avi)", "Xbox_xvid_hd.format.xml", "AVI"},
    // 8 PSP
    {8, 0, "PSP - H.264 Video for firmware 2.00 and above(*.mp4)", "psp_h264_mini.format.xml", "MP4"},
    {8, 1, "PSP - H.264 Video(*.mp4)", "psp_h264_normal.format.xml", "MP4"},
    {8, 2, "PSP - H.264 Video for TV(*.mp4)", "psp_h264_tv.format.xml", "MP4"},
    {8, 3, "PSP - MPEG4 Video(*.mp4)", "psp_mpeg4.format.xml", "MP4"},
    // 9 PS3
    {9, 0, "PS3 - DivX HD Video(*.avi)", "ps3_divx_hd.format.xml", "AVI"},
    {9, 1, "PS3 - Divx Video(*.avi)", "ps3_divx_normal.format.xml", "AVI"},
    {9, 2, "PS3 - H.264 HD Video(*.mp4)", "ps3_h264_hd.format.xml", "MP4"},
    {9, 3, "PS3 - H.264 Video(*.mp4)", "ps3_h264_normal.format.xml", "MP4"},
    {9, 4, "PS3 - MPEG2 PS-HD Video(*.mpg)", "ps3_mpeg2_hd.format.xml", "MPG"},
    {9, 5, "PS3 - MPEG2 Video(*.mpg)", "ps3_mpeg2_normal.format.xml", "MPG"},
    {9, 6, "PS3 - MPEG2 TS-HD Video(*.mpg)", "ps3_mpeg2_ts_hd.format.xml", "TS"},
    {9, 7, "PS3 - WMV HD Video(*.wmv)", "ps3_wmv_hd.format.xml", "WMV"},
    {9, 8, "PS3 - WMV Video(*.wmv)", "ps3_wmv_normal.format.xml", "WMV"},
    {9, 9, "PS3 - Xvid HD Video(*.avi)", "ps3_xvid_hd.format.xml", "AVI"},
    {9, 10, "PS3 - Xvid Video(*.avi)", "ps3_xvid_normal.format.xml", "AVI"},
    // 10 Wii
    {10, 0, "Wii - Wii AVI Video(*.avi)", "wii_avi.format.xml", "AVI"},
    {10, 1, "Wii - Wii MOV Video(*.mov)", "wii_mov.format.xml", "MOV"},
    // 11 Mobile Phone
    {11, 0, "BlackBerry 3GP Stereo Video(*.3gp)", "BlackBerry 3GP Video - Stereo 3gp.xml", "3GP"},
    {11, 1, "BlackBerry 3GP Mono Video(*.3gp)", "BlackBerry 3GP Video - Mono 3gp.xml", "3GP"},
    {11, 2, "BlackBerry  AVI Video(*.avi)", "BlackBerry AVI Video avi.xml", "AVI"},
    {11, 3, "BlackBerry Bold 9000 mp4(*.mp4)", "BlackBerry Bold 9000 mp4.xml", "MP4"},
    {11, 4, "BlackBerry Bold 9000 wmv(*.wmv)", "BlackBerry Bold 9000 wmv.xml", "WMV"},
    {11, 5, "BlackBerry Storm 9500 mp4(*.mp4)", "BlackBerry Storm 9500 mp4.xml", "MP4"},
    {11, 6, "BlackBerry Storm 9500 wmv(*.wmv)", "BlackBerry Storm 9500 wmv.xml", "WMV"},
    {11, 7, "BlackBerry Storm 9530 mp4(*.mp4)", "BlackBerry Storm 9530 mp4.xml", "MP4"},
    {11, 8, "BlackBerry Storm 9530 wmv(*.wmv)", "BlackBerry Storm 9530 wmv.xml", "WMV"},
    {11, 9, "BlackBerry Storm series mp4(*.mp4)", "BlackBerry Storm series mp4.xml", "MP4"},
    {11, 10, "BlackBerry Storm series wmv(*.wmv)", "BlackBerry Storm series wmv.xml", "WMV"},
    {11, 11, "Gphone Windows Media Video(*.wmv)", "Gphone WMV - Windows Media Video.xml", "WMV"},
    {11, 12, "Gphone H.263 3GP Mono Video(*.3gp)", "Gphone H.263 3GP Video - Mono.xml", "3GP"},
    {11, 13, "Gphone H.263 3GP Stereo Video(*.3gp)", "Gphone H.263 3GP Video - Stereo.xml", "3GP"},
    {11, 14, "Gphone H.264-MPEG4 AVC Video(*.mp4)", "Gphone H.264-MPEG4 AVC Video.xml", "MP4"},
    {11, 15, "Gphone MPEG4 Video(*.mp4)", "Gphone MPEG4 Video.xml", "MP4"},
    {11, 16, "LG MPEG4 Video(*.mp4)", "LG MPEG-4 Video mp4.xml", "MP4"},
    {11, 17, "LG 3GP Mono Video(*.3gp)", "LG 3GP Video - Mono 3gp.xml", "3GP"},
    {11, 18, "LG 3GP Stereo Video(*.3gp)", "LG 3GP Video - Stereo 3gp.xml", "3GP"},
    {11, 19, "Mobile Phone 3GPP Stereo Video(*.3g2)", "Mobile Phone 3GPP Video - Stereo 3g2.xml", "3G2"},
    {11, 20, "Mobile Phone 3GPP Mono Video(*.3g2)", "Mobile Phone 3GPP Video - Mono 3g2.xml", "3G2"},
    {11, 21, "Mobile Phone 3GP Stereo Video(*.3gp)", "Mobile Phone 3GP Video - Stereo 3gp.xml", "3GP"},
    {11, 22, "Mobile Phone 3GP Mono Video(*.3gp)", "Mobile Phone 3GP Video - Mono 3gp.xml", "3GP"},
    {11, 23, "Motorola MPEG-4 Video(*.mp4)", "Motorola MPEG-4 Video mp4.xml", "MP4"},
    {11, 24, "Motorola 3GP Mono Video(*.3gp)", "Motorola 3GP Video - Mono 3gp.xml", "3GP"},
    {11, 25, "Motorola 3GP Stereo Video(*.3gp)", "Motorola 3GP Video - Stereo 3gp.xml", "3GP"},
    {11, 26, "Palm Pre Video WMV(*.wmv)", "Palm Pre Video WMV.xml", "WMV"},
    {11, 27, "Palm Pre 3GP Mono Video(*.3gp)", "Palm Pre 3GP Video - Mono 3gp.xml", "3GP"},
    {11, 28, "Palm Pre 3GP Stereo Video(*.3gp)", "Palm Pre 3GP Video - Stereo 3gp.xml", "3GP"},
    {11, 29, "Palm Pre Video MPEG-4(*.mp4)", "Palm Pre Video MPEG-4.xml", "MP4"},
    {11, 30, "Samsung MPEG-4 Video(*.mp4)", "Samsung MPEG-4 Video mp4.xml", "MP4"},
    {11, 31, "Samsung 3GP Mono Video(*.3gp)", "Samsung 3GP Video - Mono 3gp.xml", "3GP"},
    {11, 32, "Samsung 3GP Stereo Video(*.mp4)", "Samsung 3GP Video - Stereo 3gp.xml", "3GP"},
    {11, 33, "Sony XPERIA X1i-X1c MPEG-4 Video(*.mp4)", "Sony XPERIA X1a MPEG-4 Video.xml", "MP4"},
    {11, 34, "Sony Ericsson 3GP Mono Video(*.3gp)", "Sony Ericsson 3GP Video - Mono 3gp.xml", "3GP"},
    {11, 35, "Sony Ericsson 3GP Stereo Video(*.3gp)", "Sony Ericsson 3GP Video - Stereo 3gp.xml", "3GP"},
    {11, 36, "Sony Ericsson MPEG-4 Video(*.mp4)", "Sony Ericsson MPEG-4 Video mp4.xml", "MP4"},
    {11, 37, "Sony XPERIA X1a MPEG-4 Video(*.mp4)", "Sony XPERIA X1a MPEG-4 Video.xml", "MP4"},
    // 12 Android
    {12, 0, "Android - MPEG Video(*.mp4)", "Android - MPEG Video.xml", "MP4"},
    {12, 1, "Android(320x240) - H.264 Video(*.mp4)", "Android(320x240) - H.264 Video.xml", "MP4"},
    {12, 2, "Android(480x320) - H.264 Video(*.mp4)", "Android(480x320) - H.264 Video.xml", "MP4"},
    {12, 3, "Android(800x480) - H.264 Video(*.mp4)", "Android(800x480) - H.264 Video.xml", "MP4"},
    {12, 4, "Android(854x480) - H.264 Video(*.mp4)", "Android(854x480) - H.264 Video.xml", "MP4"},
    {12, 5, "HTC G2 Magic - MPEG Video(*.mp4)", "HTC G2 Magic - MPEG Video.xml", "MP4"},
    {12, 6, "HTC Hero - MPEG Video(*.mp4)", "HTC Hero - MPEG Video.xml", "MP4"},
    {12, 7, "HTC Tattoo - MPEG Video(*.mp4)", "HTC Tattoo - MPEG Video.xml", "MP4"},
    {12, 8, "Motorola CLIQ - MPEG Video(*.mp4)", "Motorola CLIQ - MPEG Video.xml", "MP4"},
    {12, 9, "Motorola Droid - MPEG Video(*.mp4)", "Motorola Droid - MPEG Video.xml", "MP4"},
    {12, 10, "Nexus One - MPEG Video(*.mp4)", "Nexus One - MPEG Video.xml", "MP4"},
    {12, 11, "SamSung i7500 - MPEG Video(*.mp4)", "SamSung i7500 - MPEG Video.xml", "MP4"},
    // 13 Android Pad
    {13, 0, "Motorola Xoom - H.264 Video(*.mp4)", "Motorola Xoom - H.264 Video.xml", "MP4"},
    {13, 1, "Motorola Xoom - MPEG Video(*.mp4)", "Motorola Xoom - MPEG Video.xml", "MP4"},
    {13, 2, "Samsung P1000 - H.264 Video(*.mp4)", "Samsung P1000 - H.264 Video.xml", "MP4"},
    {13, 3, "Samsung P1000 - MPEG Video(*.mp4)", "Samsung P1000 - MPEG Video.xml", "MP4"},
    // 14 Windows Phone
    {14, 0, "Windows Phone 7 - H.264 Video(*.mp4)", "Windows Phone 7 - H.264 Video.xml", "MP4"},
    {14, 1, "Windows Phone 7 - MPEG Video(*.mp4)", "Windows Phone 7 - MPEG Video.xml", "MP4"},
    {14, 2, "Windows Phone 7 - WMV Video(*.mp4)", "Windows Phone 7 - WMV Video.xml", "MP4"},
};

const char kDefaultPicture[] = "images/default.png";

// Categories without a picture of their own (0 and 6) show the default picture;
// the iPod row is decided by devicePicture.
const char* const DevicePictureTable[kCategoryCount] = {
    kDefaultPicture,
    "images/audio.png",
    "images/Apple_Ipad.PNG",
    "images/Apple_IPhone.png",
    "images/Apple_IPod_classic.png",
    "images/macpro.PNG",
    kDefaultPicture,
    "images/xbox.png",
    "images/PSP_SonyPSP.png",
    "images/PS3.PNG",
    "images/wii.png",
    "images/Mobile Phone.png",
    "images/Android.png",
    "images/Android Pad.png",
    "images/windows phone.png",
};

const char kIPodNano[] = "images/Apple_IPod_Nano.png";
const char kIPodTouch[] = "images/Apple_IPod_touch.png";
constexpr int kFirstNanoFormat = 4;
constexpr int kFirstTouchFormat = 7;

int firstFormatRow(int categoryIndex)
{
    int row = 0;
    for (int c = 0; c < categoryIndex; ++c)
        row += kCategories[c].formatCount;
    return row;
}

}  // namespace

const DeviceCategory* categories()
{
    return kCategories;
}

const FormatEntry* formats()
{
    return kFormats;
}

QStringList categoryNames()
{
    QStringList names;
    for (const DeviceCategory& c : kCategories)
        names << QString::fromUtf8(c.name);
    return names;
}

int categoryIndexOf(const QString& name)
{
    for (const DeviceCategory& c : kCategories) {
        if (name == QLatin1String(c.name))
            return c.index;
    }
    return -1;
}

int formatCount(int categoryIndex)
{
    if (categoryIndex < 0 || categoryIndex >= kCategoryCount)
        return 0;
    return kCategories[categoryIndex].formatCount;
}

QStringList formatNames(int categoryIndex)
{
    QStringList names;
    const int first = firstFormatRow(qBound(0, categoryIndex, kCategoryCount));
    for (int i = 0; i < formatCount(categoryIndex); ++i)
        names << QString::fromUtf8(kFormats[first + i].displayName);
    return names;
}

const FormatEntry* entryFor(int code)
{
    if (code < 0)
        return nullptr;
    const int category = code / 100;
    const int format = code % 100;
    if (category >= kCategoryCount || format >= formatCount(category))
        return nullptr;
    return &kFormats[firstFormatRow(category) + format];
}

QStringList profileFiles()
{
    QStringList files;
    QSet<QString> seen;
    for (const FormatEntry& f : kFormats) {
        const QString file = QString::fromUtf8(f.profileFile);
        if (!seen.contains(file)) {
            seen.insert(file);
            files << file;
        }
    }
    return files;
}

QString devicePicture(int categoryIndex, int formatIndex)
{
    if (categoryIndex < 0 || categoryIndex >= kCategoryCount)
        return QString::fromLatin1(kDefaultPicture);
    if (categoryIndex == kIPod) {
        if (formatIndex >= kFirstTouchFormat)
            return QString::fromLatin1(kIPodTouch);
        if (formatIndex >= kFirstNanoFormat)
            return QString::fromLatin1(kIPodNano);
    }
    return QString::fromLatin1(DevicePictureTable[categoryIndex]);
}

QStringList devicePictures()
{
    QStringList names;
    for (const char* picture : DevicePictureTable) {
        if (!names.contains(QLatin1String(picture)))
            names << QString::fromLatin1(picture);
    }
    names << QString::fromLatin1(kIPodNano) << QString::fromLatin1(kIPodTouch);
    return names;
}

QStringList aspectChoices()
{
    return {QStringLiteral("default"), QStringLiteral("4:3"), QStringLiteral("16:9")};
}

}  // namespace ProfileCatalogue
