#include "hidapi_session.h"

HidapiSession::HidapiSession(std::shared_ptr<HidapiCalls> calls) : calls_(std::move(calls))
{
    ready_ = calls_->Init() == 0;
}

HidapiSession::~HidapiSession()
{
    if (ready_)
        calls_->Exit();
}
