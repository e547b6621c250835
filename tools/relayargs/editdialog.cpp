#include "editdialog.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QPainterPath>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "conversion/effectvalues.h"

namespace relayargs {

namespace {

const QSize kPreviewBounds(480, 270);
const QSize kTrimPreviewBounds(236, 133);
constexpr int kFallbackFrameHeight = 576;  // a picture size when the file shows none
constexpr int kMinFontPixels = 8;
constexpr int kMaxCrop = 100000;
// The end picture is read a little before the end, where a picture still is.
constexpr double kEndLead = 0.05;

// Selects a field's text whenever it takes the focus, also by a click.
class SelectOnFocus : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn) {
            if (auto* line = qobject_cast<QLineEdit*>(watched))
                QTimer::singleShot(0, line, &QLineEdit::selectAll);
            else if (auto* spin = qobject_cast<QAbstractSpinBox*>(watched))
                QTimer::singleShot(0, spin, &QAbstractSpinBox::selectAll);
        }
        return false;
    }
};

double factorOf(int percent)
{
    return EffectValues::percentToTweakFactor(QString::number(percent)).toDouble();
}

double brightnessOf(int percent)
{
    return EffectValues::percentToBrightness(QString::number(percent)).toDouble();
}

}  // namespace

QImage watermarkPicture(const QString& text, int frameHeight)
{
    const QString shown = text.simplified();
    if (shown.isEmpty())
        return {};
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(std::max(kMinFontPixels, frameHeight / kWatermarkHeightShare));
    const QFontMetrics metrics(font);
    const int pad = metrics.descent();
    QImage picture(metrics.horizontalAdvance(shown) + 2 * pad, metrics.height(),
                   QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(picture.rect(), Qt::AlignCenter, shown);
    return picture;
}

bool writeWatermarkPicture(const QString& path, const QString& text, int frameHeight,
                           QString& error)
{
    const QFileInfo info(path);
    // A link is removed as the link it is; its target is not ours to write.
    if ((info.exists() || info.isSymLink()) && (info.isSymLink() || text.simplified().isEmpty())
        && !QFile::remove(path)) {
        error = QStringLiteral("%1 could not be removed").arg(path);
        return false;
    }
    const QImage picture = watermarkPicture(text, frameHeight);
    if (picture.isNull())
        return true;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !picture.save(&file, "PNG") || !file.commit()) {
        error = QStringLiteral("%1 could not be written").arg(path);
        return false;
    }
    return true;
}

PreviewView::PreviewView(const QSize& size, QWidget* parent) : QLabel(parent)
{
    setFixedSize(size);
    setAlignment(Qt::AlignCenter);
    setStyleSheet(QStringLiteral("background: #202020; color: #c0c0c0;"));
    showImage({});
}

void PreviewView::showImage(const QImage& image)
{
    if (image.isNull()) {
        setPixmap({});
        setText(QLatin1String(kNoPreview));
    } else {
        setPixmap(QPixmap::fromImage(image.scaled(size(), Qt::KeepAspectRatio,
                                                  Qt::SmoothTransformation)));
    }
}

FrameFetcher::FrameFetcher(std::unique_ptr<FrameReader> reader) : m_reader(std::move(reader)) {}

FrameFetcher::~FrameFetcher() = default;

void FrameFetcher::fetch(int which, double seconds, int serial, QSize bounds)
{
    emit fetched(which, serial, m_reader ? m_reader->frameAt(seconds, bounds) : PreviewFrame{});
}

EditDialog::EditDialog(const EditRequest& request, QWidget* parent)
    : QDialog(parent), m_request(request), m_start(request.start), m_end(request.end)
{
    qRegisterMetaType<relayargs::PreviewFrame>();
    setWindowTitle(QStringLiteral("Edit: ") + QFileInfo(request.media).fileName());

    // The first picture is there before the window shows; later ones come from a thread.
    m_reader = std::make_unique<FrameReader>(request.media);
    m_sourceSize = m_reader->sourceSize();
    m_length = m_reader->lengthSeconds();
    if (m_length > 0)
        m_start = std::min(m_start, std::max(0, int(std::ceil(m_length)) - 1));
    m_startFrame = m_reader->frameAt(m_start, kPreviewBounds);

    m_tabs = new QTabWidget(this);
    m_tabs->tabBar()->setFocusPolicy(Qt::NoFocus);
    m_tabs->addTab(buildCropPage(), QStringLiteral("Crop"));
    m_tabs->addTab(buildTrimPage(), QStringLiteral("Trim"));
    m_tabs->addTab(buildEffectPage(), QStringLiteral("Effect"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    for (QAbstractButton* button : buttons->buttons())
        button->setFocusPolicy(Qt::NoFocus);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);

    // Tab walks the fields alone, in page order.
    QWidget* const fields[] = {m_crop[0],    m_crop[1],    m_crop[2],    m_crop[3],
                               m_trimStart,  m_trimEnd,    m_effects[0], m_effects[1],
                               m_effects[2], m_watermark};
    auto* selector = new SelectOnFocus(this);
    for (QWidget* field : fields)
        field->installEventFilter(selector);
    for (int i = 1; i < int(std::size(fields)); ++i)
        setTabOrder(fields[i - 1], fields[i]);

    limitCrop();
    updateCrop();
    updateEffects();
    m_startPreview->showImage(renderFrame(m_startFrame, 1, 0, 1));

    connect(m_tabs, &QTabWidget::currentChanged, this, &EditDialog::focusFirstField);
    m_tabs->setCurrentIndex(request.page);
    focusFirstField(request.page);
}

EditDialog::~EditDialog()
{
    if (m_thread) {
        m_thread->quit();
        m_thread->wait();
    }
}

QWidget* EditDialog::buildCropPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    const char* const names[] = {"cropLeft", "cropTop", "cropRight", "cropBottom"};
    const char* const labels[] = {"Left", "Top", "Right", "Bottom"};
    const int given[] = {m_request.left, m_request.top, m_request.right, m_request.bottom};
    for (int i = 0; i < 4; ++i) {
        m_crop[i] = new QSpinBox(page);
        m_crop[i]->setObjectName(QLatin1String(names[i]));
        m_crop[i]->setRange(0, kMaxCrop);
        m_crop[i]->setValue(given[i]);
        m_crop[i]->setSuffix(QStringLiteral(" px"));
        grid->addWidget(new QLabel(QLatin1String(labels[i]), page), i, 0);
        grid->addWidget(m_crop[i], i, 1);
        connect(m_crop[i], &QSpinBox::valueChanged, this, [this] {
            limitCrop();
            updateCrop();
        });
    }
    m_keptSize = new QLabel(page);
    m_keptSize->setObjectName(QStringLiteral("keptSize"));
    grid->addWidget(m_keptSize, 4, 0, 1, 2);
    grid->setRowStretch(5, 1);
    m_cropPreview = new PreviewView(kPreviewBounds, page);
    m_cropPreview->setObjectName(QStringLiteral("cropPreview"));
    grid->addWidget(m_cropPreview, 0, 2, 6, 1);
    return page;
}

QWidget* EditDialog::buildTrimPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    m_trimStart = new QLineEdit(timeText(m_start), page);
    m_trimStart->setObjectName(QStringLiteral("trimStart"));
    const int end = m_end < 0 && m_length > 0 ? int(std::floor(m_length)) : m_end;
    m_trimEnd = new QLineEdit(end < 0 ? QString() : timeText(end), page);
    m_trimEnd->setObjectName(QStringLiteral("trimEnd"));
    m_trimEnd->setPlaceholderText(QStringLiteral("end of the file"));
    m_trimLength = new QLabel(page);
    m_trimLength->setText(m_length > 0
                              ? QStringLiteral("File length: ") + timeText(int(std::floor(m_length)))
                              : QStringLiteral("File length unknown"));
    m_startPreview = new PreviewView(kTrimPreviewBounds, page);
    m_startPreview->setObjectName(QStringLiteral("trimStartPreview"));
    m_endPreview = new PreviewView(kTrimPreviewBounds, page);
    m_endPreview->setObjectName(QStringLiteral("trimEndPreview"));
    grid->addWidget(new QLabel(QStringLiteral("Start (hh:mm:ss or seconds)"), page), 0, 0);
    grid->addWidget(m_trimStart, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("End (hh:mm:ss or seconds)"), page), 1, 0);
    grid->addWidget(m_trimEnd, 1, 1);
    grid->addWidget(m_trimLength, 2, 0, 1, 2);
    grid->addWidget(m_startPreview, 3, 0);
    grid->addWidget(m_endPreview, 3, 1);
    connect(m_trimStart, &QLineEdit::editingFinished, this,
            [this] { updateTrimField(m_trimStart, true); });
    connect(m_trimEnd, &QLineEdit::editingFinished, this,
            [this] { updateTrimField(m_trimEnd, false); });
    return page;
}

QSpinBox* EditDialog::percentRow(QGridLayout* grid, int row, const QString& label,
                                 const char* name, int value)
{
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(QLatin1String(name) + QStringLiteral("Slider"));
    slider->setRange(-kMaxPercent, kMaxPercent);
    slider->setFocusPolicy(Qt::NoFocus);
    auto* field = new QSpinBox;
    field->setObjectName(QLatin1String(name));
    field->setRange(-kMaxPercent, kMaxPercent);
    slider->setValue(value);
    field->setValue(value);
    connect(slider, &QSlider::valueChanged, field, &QSpinBox::setValue);
    connect(field, &QSpinBox::valueChanged, slider, &QSlider::setValue);
    connect(field, &QSpinBox::valueChanged, this, &EditDialog::updateEffects);
    grid->addWidget(new QLabel(label), row, 0);
    grid->addWidget(slider, row, 1);
    grid->addWidget(field, row, 2);
    return field;
}

QWidget* EditDialog::buildEffectPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    m_effects[0] = percentRow(grid, 0, QStringLiteral("Saturation"), "saturation",
                              m_request.saturation);
    m_effects[1] = percentRow(grid, 1, QStringLiteral("Brightness"), "brightness",
                              m_request.brightness);
    m_effects[2] = percentRow(grid, 2, QStringLiteral("Contrast"), "contrast", m_request.contrast);
    m_watermark = new QLineEdit(m_request.watermark, page);
    m_watermark->setObjectName(QStringLiteral("watermark"));
    connect(m_watermark, &QLineEdit::textChanged, this, &EditDialog::updateEffects);
    grid->addWidget(new QLabel(QStringLiteral("Watermark"), page), 3, 0);
    grid->addWidget(m_watermark, 3, 1, 1, 2);
    m_effectPreview = new PreviewView(kPreviewBounds, page);
    m_effectPreview->setObjectName(QStringLiteral("effectPreview"));
    grid->addWidget(m_effectPreview, 4, 0, 1, 3, Qt::AlignCenter);
    return page;
}

void EditDialog::limitCrop()
{
    if (m_sourceSize.isEmpty())
        return;
    // Whatever is typed, at least the smallest picture stays.
    const int spare[] = {m_sourceSize.width() - kMinKeptPixels,
                         m_sourceSize.height() - kMinKeptPixels};
    for (int i = 0; i < 4; ++i) {
        const QSignalBlocker block(m_crop[i]);
        m_crop[i]->setMaximum(std::max(0, spare[i % 2] - m_crop[(i + 2) % 4]->value()));
    }
}

void EditDialog::updateCrop()
{
    const QSize source = m_sourceSize;
    const int keptWidth = source.width() - m_crop[0]->value() - m_crop[2]->value();
    const int keptHeight = source.height() - m_crop[1]->value() - m_crop[3]->value();
    m_keptSize->setText(source.isEmpty() ? QString()
                                         : QStringLiteral("Kept: %1×%2").arg(keptWidth).arg(keptHeight));
    QImage image = renderFrame(m_startFrame, 1, 0, 1);
    if (!image.isNull() && !source.isEmpty()) {
        const double scale = double(image.width()) / source.width();
        const QRectF kept(m_crop[0]->value() * scale, m_crop[1]->value() * scale,
                          keptWidth * scale, keptHeight * scale);
        QPainter painter(&image);
        QPainterPath outside;
        outside.addRect(image.rect());
        QPainterPath inside;
        inside.addRect(kept);
        painter.fillPath(outside.subtracted(inside), QColor(0, 0, 0, 150));
        painter.setPen(QPen(Qt::yellow, 1));
        painter.drawRect(kept.adjusted(0, 0, -1, -1));
    }
    m_cropPreview->showImage(image);
}

void EditDialog::updateEffects()
{
    QImage image = renderFrame(m_startFrame, factorOf(m_effects[0]->value()),
                               brightnessOf(m_effects[1]->value()),
                               factorOf(m_effects[2]->value()));
    const QImage mark = watermarkPicture(m_watermark->text(), frameHeight());
    if (!image.isNull() && !mark.isNull()) {
        const double scale = double(image.height()) / frameHeight();
        const QSizeF size(mark.width() * scale, mark.height() * scale);
        const double margin = kWatermarkMargin * scale;
        const QRectF place(std::max(0.0, image.width() - size.width() - margin),
                           std::max(0.0, image.height() - size.height() - margin), size.width(),
                           size.height());
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(place, mark);
    }
    m_effectPreview->showImage(image);
}

int EditDialog::frameHeight() const
{
    return m_sourceSize.isEmpty() ? kFallbackFrameHeight : m_sourceSize.height();
}

int EditDialog::fieldTime(const QLineEdit* field, int fallback) const
{
    const int seconds = readTime(field->text());
    return seconds < 0 ? fallback : seconds;
}

void EditDialog::updateTrimField(QLineEdit* field, bool isStart)
{
    const int last = m_length > 0 ? int(std::floor(m_length)) : -1;
    if (isStart) {
        int start = fieldTime(field, m_start);
        if (m_length > 0)
            start = std::min(start, std::max(0, int(std::ceil(m_length)) - 1));
        field->setText(timeText(start));
        if (start != m_start) {
            m_start = start;
            requestFrame(StartFrame, start);
        }
        return;
    }
    if (field->text().trimmed().isEmpty()) {
        m_end = -1;
    } else {
        m_end = fieldTime(field, m_end);
        if (last >= 0)
            m_end = std::min(m_end, last);
    }
    field->setText(m_end < 0 ? (last >= 0 ? timeText(last) : QString()) : timeText(m_end));
    requestFrame(EndFrame, m_end < 0 ? m_length - kEndLead : m_end);
}

void EditDialog::requestFrame(Which which, double seconds)
{
    if (!m_reader && !m_fetcher)
        return;
    if (!m_thread) {
        m_thread = new QThread(this);
        m_fetcher = new FrameFetcher(std::move(m_reader));
        m_fetcher->moveToThread(m_thread);
        connect(m_thread, &QThread::finished, m_fetcher, &QObject::deleteLater);
        connect(m_fetcher, &FrameFetcher::fetched, this, &EditDialog::frameFetched);
        m_thread->start();
    }
    const int serial = ++m_serial[which];
    const QSize bounds = which == StartFrame ? kPreviewBounds : kTrimPreviewBounds;
    QMetaObject::invokeMethod(m_fetcher, [fetcher = m_fetcher, which, seconds, serial, bounds] {
        fetcher->fetch(which, std::max(0.0, seconds), serial, bounds);
    });
}

void EditDialog::frameFetched(int which, int serial, const PreviewFrame& frame)
{
    if (serial != m_serial[which])
        return;  // a later request is on its way
    if (which == EndFrame) {
        m_endPreview->showImage(renderFrame(frame, 1, 0, 1));
        return;
    }
    m_startFrame = frame;
    m_startPreview->showImage(renderFrame(frame, 1, 0, 1));
    updateCrop();
    updateEffects();
}

void EditDialog::focusFirstField(int page)
{
    QWidget* const first[] = {m_crop[0], m_trimStart, m_effects[0]};
    if (page < 0 || page > 2)
        return;
    first[page]->setFocus(Qt::TabFocusReason);
    if (page == 1 && !m_endRequested) {
        m_endRequested = true;
        requestFrame(EndFrame, m_end < 0 ? m_length - kEndLead : m_end);
    }
}

EditResult EditDialog::result() const
{
    EditResult r;
    r.start = fieldTime(m_trimStart, m_start);
    if (m_length > 0)
        r.start = std::min(r.start, std::max(0, int(std::ceil(m_length)) - 1));
    const int end = m_trimEnd->text().trimmed().isEmpty() ? -1 : fieldTime(m_trimEnd, m_end);
    r.length = trimLength(r.start, end, m_length);
    r.left = m_crop[0]->value();
    r.top = m_crop[1]->value();
    r.right = m_crop[2]->value();
    r.bottom = m_crop[3]->value();
    r.saturation = m_effects[0]->value();
    r.brightness = m_effects[1]->value();
    r.contrast = m_effects[2]->value();
    r.watermark = m_watermark->text().simplified();
    return r;
}

EditResult EditDialog::given() const
{
    return givenResult(m_request, m_length);
}

void EditDialog::accept()
{
    QString error;
    if (!writeWatermarkPicture(m_request.picturePath, m_watermark->text(), frameHeight(), error)) {
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("The watermark picture could not be saved: ") + error);
        return;
    }
    QDialog::accept();
}

void EditDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    activateWindow();
    raise();
}

QByteArray runEdit(EditDialog& dialog)
{
    return resultLine(dialog.exec() == QDialog::Accepted ? dialog.result() : dialog.given());
}

}  // namespace relayargs
