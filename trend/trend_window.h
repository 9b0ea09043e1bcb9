#pragma once

#include "trend/analysis.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class QLabel;

namespace ht2207k::trend {

class LogFollower;
class StatsTable;
class TrendChart;

// The window: the chart, the statistics of what is in view beside it, and a status line per
// file with the rows read and skipped. Every text is readable through accessibility.
class TrendWindow : public QMainWindow {
    Q_OBJECT
public:
    // Drawing the chart and the table is what following costs: while rows keep coming they
    // are drawn at most this often, which with the follower's poll keeps a new row on the
    // chart within a second.
    static constexpr std::chrono::milliseconds kRedrawInterval{750};
    // The statistics go over every row in view: while rows keep coming they are worked out
    // again at most this often (at once when the view changes).
    static constexpr std::chrono::milliseconds kStatisticsInterval{3000};

    TrendWindow(const QStringList& paths, std::optional<ReferenceChoice> reference,
                QWidget* parent = nullptr);
    ~TrendWindow() override;

    // Reads what the files hold now, as finished files (for an export or a report), or as
    // files still being written, which are then followed.
    void readFinished();
    void readAndFollow();

    std::vector<LogFile> files() const;
    const std::optional<ReferenceChoice>& reference() const { return m_reference; }
    TrendChart* chart() const { return m_chart; }
    // The status line of each file, as shown.
    QStringList statusTexts() const;

signals:
    // A file's status line changed.
    void statusChanged(const QString& text);

private:
    void grew();
    void refresh();
    void updateStatistics();
    void updateStatus();

    std::vector<std::unique_ptr<LogFollower>> m_followers;
    std::optional<ReferenceChoice> m_reference;
    TrendChart* m_chart = nullptr;
    StatsTable* m_table = nullptr;
    std::vector<QLabel*> m_status;
    QTimer m_redraw;
    QElapsedTimer m_sinceRedraw;
    QTimer m_statistics;
    QElapsedTimer m_sinceStatistics;
};

} // namespace ht2207k::trend
