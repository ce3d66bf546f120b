// Precompiled for the Qt-heavy targets: the headers most screens and tests include, not the
// umbrellas (a header of every Qt class costs more to load than it saves).
#pragma once
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <QToolButton>
#include <QVariant>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
