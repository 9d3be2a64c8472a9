#include "runtime/qt_start_platform.h"

#include <QCoreApplication>

#include "runtime/gateway_runtime.h"

namespace mvs {

int QtEventLoop::run() {
    if (quitAsked_) {
        return 0;
    }
    return QCoreApplication::exec();
}

void QtEventLoop::quit() {
    quitAsked_ = true;
    QCoreApplication::quit();
}

std::unique_ptr<RunningEngine> makeRuntimeEngine(const EngineRequest& request) {
    return std::make_unique<GatewayRuntime>(request);
}

}  // namespace mvs
