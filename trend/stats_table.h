#pragma once

#include "trend/analysis.h"

#include <QTableWidget>

#include <vector>

namespace ht2207k::trend {

// The statistics beside the chart: a row per quantity of each series, over the time in view.
class StatsTable : public QTableWidget {
    Q_OBJECT
public:
    explicit StatsTable(QWidget* parent = nullptr);

    void showReports(const std::vector<LogFile>& files, const std::vector<SeriesReport>& reports);
};

} // namespace ht2207k::trend
