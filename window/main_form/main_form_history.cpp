// The main form's side of a history window that could not be made: its
// module is missing or does not load. The form goes on without it.

#include <QAction>

#include "log.h"
#include "m_string.h"
#include "main_form.h"

void TMainForm::SayHistoryUnavailable(const QString& why)
{
    const QString text =
        QStringLiteral("История недоступна: ") + (why.isEmpty() ? QStringLiteral("окно истории не создано") : why);
    LogMessage(MString(text.toStdU16String()), kLogError, LogSource::Window);
    // The displays' "График…" entry says it in place of the chart.
    for (QWidget* display : {static_cast<QWidget*>(TempDisp), static_cast<QWidget*>(HumDisp)}) {
        for (QAction* action : display->actions()) {
            if (action == SensorSettingsAction)
                continue;
            action->setText(text);
            action->setEnabled(false);
        }
    }
}
