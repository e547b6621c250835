#pragma once

#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QMetaType>

#include <memory>

#include "editargs.h"
#include "framereader.h"

class QGridLayout;
class QLineEdit;
class QSlider;
class QSpinBox;
class QTabWidget;
class QThread;

Q_DECLARE_METATYPE(relayargs::PreviewFrame)

namespace relayargs {

inline constexpr char kNoPreview[] = "No preview";
// Where the converter overlays the watermark: bottom right, this far from the edges.
inline constexpr int kWatermarkMargin = 10;
// The watermark text is about this part of the picture's height.
inline constexpr int kWatermarkHeightShare = 12;

// The watermark picture for a picture frameHeight pixels high: white text on a
// transparent ground; null for an empty text.
QImage watermarkPicture(const QString& text, int frameHeight);
// Writes the picture at path, or removes it for an empty text. A link at path is
// replaced, never followed. False with a message when it cannot be written.
bool writeWatermarkPicture(const QString& path, const QString& text, int frameHeight,
                           QString& error);

// A picture of the file, or "No preview".
class PreviewView : public QLabel
{
public:
    explicit PreviewView(const QSize& size, QWidget* parent = nullptr);
    void showImage(const QImage& image);
};

// Reads pictures on its own thread; the reader is handed over once the window has
// its first picture.
class FrameFetcher : public QObject
{
    Q_OBJECT
public:
    explicit FrameFetcher(std::unique_ptr<FrameReader> reader);
    ~FrameFetcher() override;
public slots:
    void fetch(int which, double seconds, int serial, QSize bounds);
signals:
    void fetched(int which, int serial, relayargs::PreviewFrame frame);

private:
    std::unique_ptr<FrameReader> m_reader;
};

// The edit window: crop, trim and effect pages over pictures of the file.
class EditDialog : public QDialog
{
    Q_OBJECT
public:
    explicit EditDialog(const EditRequest& request, QWidget* parent = nullptr);
    ~EditDialog() override;

    EditResult result() const;  // the values shown
    EditResult given() const;   // the values the window was started with
    QSize sourceSize() const { return m_sourceSize; }
    double lengthSeconds() const { return m_length; }
    bool hasPreview() const { return !m_startFrame.isNull(); }

    // OK writes the watermark picture first; the window stays open when it cannot.
    void accept() override;

protected:
    // Started from another program, the window takes the keyboard at once.
    void showEvent(QShowEvent* event) override;

private:
    enum Which { StartFrame, EndFrame };

    QWidget* buildCropPage();
    QWidget* buildTrimPage();
    QWidget* buildEffectPage();
    QSpinBox* percentRow(QGridLayout* grid, int row, const QString& label,
                         const char* name, int value);
    void limitCrop();
    void updateCrop();
    void updateEffects();
    void updateTrimField(QLineEdit* field, bool isStart);
    int fieldTime(const QLineEdit* field, int fallback) const;
    int frameHeight() const;
    void requestFrame(Which which, double seconds);
    void frameFetched(int which, int serial, const relayargs::PreviewFrame& frame);
    void focusFirstField(int page);

    EditRequest m_request;
    QSize m_sourceSize;
    double m_length = 0;
    std::unique_ptr<FrameReader> m_reader;  // until the fetcher takes it
    QThread* m_thread = nullptr;
    FrameFetcher* m_fetcher = nullptr;
    int m_serial[2] = {0, 0};
    bool m_endRequested = false;
    PreviewFrame m_startFrame;
    int m_start = 0, m_end = -1;

    QTabWidget* m_tabs = nullptr;
    QSpinBox* m_crop[4] = {};
    QLabel* m_keptSize = nullptr;
    PreviewView* m_cropPreview = nullptr;
    QLineEdit* m_trimStart = nullptr;
    QLineEdit* m_trimEnd = nullptr;
    QLabel* m_trimLength = nullptr;
    PreviewView* m_startPreview = nullptr;
    PreviewView* m_endPreview = nullptr;
    QSpinBox* m_effects[3] = {};
    QLineEdit* m_watermark = nullptr;
    PreviewView* m_effectPreview = nullptr;
};

// Runs the window on a request; the returned line is what goes to standard error.
QByteArray runEdit(EditDialog& dialog);

}  // namespace relayargs
