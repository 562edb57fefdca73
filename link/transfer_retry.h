#pragma once

// How a run of tries ended: the last try's result and how many failed.
template <typename Result> struct RetriedTransfer {
    Result Last{};
    int Failures = 0;
};

// Makes up to attempts tries of one transfer, ending at the first that
// succeeds (a Result that converts to true). After each failed try,
// afterFailure(failures so far) makes the pause before the next and may end
// the run early by returning false. Failures == attempts tells a run that
// gave up from one that was ended or succeeded.
template <typename Attempt, typename AfterFailure>
auto RetryTransfer(int attempts, Attempt&& attempt, AfterFailure&& afterFailure) -> RetriedTransfer<decltype(attempt())>
{
    RetriedTransfer<decltype(attempt())> run;
    while (run.Failures < attempts) {
        run.Last = attempt();
        if (static_cast<bool>(run.Last))
            break;
        ++run.Failures;
        if (!afterFailure(run.Failures))
            break;
    }
    return run;
}
