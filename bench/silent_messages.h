#pragma once
// A message service for the window benchmarks: shows nothing and answers every question Yes.
#include "gui/widgets/message_service.h"

namespace qx::bench {

class SilentMessages final : public gui::MessageService {
public:
    void error(QWidget*, const QString&) override {}
    void warning(QWidget*, const QString&) override {}
    void info(QWidget*, const QString&) override {}
    using MessageService::question;
    bool question(QWidget*, const QString&, gui::DefaultAnswer) override { return true; }
};

} // namespace qx::bench
