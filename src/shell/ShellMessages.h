#pragma once

#include <QString>

// Texts that windows of more than one unit show, spelled once so they cannot drift apart.

inline const QString kOpenDatabaseFailed = QStringLiteral("未能打开数据库文件！");
inline const QString kReadLocalDataError = QStringLiteral("读取本地数据发生错误！");
inline const QString kRebuildCaption = QStringLiteral("系统重建"); // menu item, window title and its start button

// Button and menu captions.
inline const QString kExitCaption = QStringLiteral("退出(&X)");
inline const QString kCloseCaption = QStringLiteral("关闭(&X)");
inline const QString kCancelCaption = QStringLiteral("取消(&X)");
inline const QString kPlainCancelCaption = QStringLiteral("取消"); // without a shortcut
