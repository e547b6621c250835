#pragma once

#include <QString>

// Facts of the file being added, and the output facts derived from them.
struct ProbeInfo
{
    QString fileName;
    QString duration;
    QString inputFormat;
    QString inputFolder;
    QString sourceSize;
    QString displayAspect;
    QString sourceVideoCodec;
    QString sourceAudioCodec;
    QString sourceAudioBitrate;
    QString sourceFrameRate;
    QString fileSizeMB;
    QString sourceBitrate;
    QString outputFileName;
    QString outputFormat;
    QString outputFolder;
    QString outputSize;
    QString outputVideoCodec;
    QString outputAudioCodec;
    QString outputAudioBitrate;
    QString outputFrameRate;
    QString estimatedSizeMB;
    QString outputVideoBitrate;
    QString durationSeconds;
    QString durationTenths;
};
