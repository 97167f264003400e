#pragma once

class MainWindow;
class QAction;

// The two tools of commissioning in the window's 工具 menu: 位置曲线 (Ctrl+L),
// the live view of the position, and 通讯记录 (Ctrl+R), the record of the
// changes written. Each opens its window over the form, made at the first use.
struct CommissioningTools {
    QAction *positionView = nullptr;
    QAction *changeRecord = nullptr;
};
CommissioningTools addCommissioningTools(MainWindow &window);
