#pragma once

#include <QString>
#include <QStringList>

// Texts that several master data units show, spelled once so they cannot drift apart.

inline const QString kReadDataError = QStringLiteral("读取数据出现错误。");
inline const QString kSaveDataError = QStringLiteral("存储数据发生错误!");

// Buttons of the list windows.
inline const QString kAddCaption = QStringLiteral("增加(&A)");
inline const QString kEditCaption = QStringLiteral("修改(&E)");
inline const QString kDeleteCaption = QStringLiteral("删除(&D)");
inline const QString kSelectCaption = QStringLiteral("选中(&S)");

// A position's fields, in the list and the editor.
inline const QString kFuncCodeCaption = QStringLiteral("职位编码");
inline const QString kFuncNameCaption = QStringLiteral("职位名称");

// An employee's fields, in the list and the editor.
inline const QString kNameCaption = QStringLiteral("姓名");
inline const QString kSexCaption = QStringLiteral("性别");
inline const QString kFuncCaption = QStringLiteral("职位");
inline const QString kStateCaption = QStringLiteral("在职状态");
inline const QString kPhoneCaption = QStringLiteral("电话");
inline const QString kAddressCaption = QStringLiteral("联系地址");
inline const QString kPostCodeCaption = QStringLiteral("邮政编码");
inline const QString kMemoCaption = QStringLiteral("备注");
// The stored Sex and ZZStu are the index of the line in these lists.
inline const QStringList kSexNames = {QStringLiteral("男"), QStringLiteral("女")};
inline const QStringList kStateNames = {QStringLiteral("离职"), QStringLiteral("在职")};
