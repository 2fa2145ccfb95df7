
# ─── Application ──────────────────────────────────────────────────────────────
# app-name = Selvane

# ─── Intro Screen ─────────────────────────────────────────────────────────────
welcome-message = Вас приветствует мастер установки
theme = Тема:
theme-auto = 🔄 Автоматически
theme-light = ☀ Светлая
theme-dark = 🌙 Темная
quick-install = Быстрая установка
customize = Настроить...
quick-install-prompt = Выполнить быструю установку с параметрами по умолчанию?
read-license-button = Прочитать лицензию
read-license-prompt = (или «l», чтобы прочитать полный текст лицензии):
license-header = Лицензия
press-enter-to-return = Нажмите клавишу ВВОД, чтобы вернуться...
press-enter-to-continue = Нажмите клавишу ВВОД, чтобы продолжить...
pager-continue = -- Далее -- (ВВОД — продолжить, q — закрыть):
intro-invalid-input = Введите «y» или «n» либо «l», чтобы прочитать лицензию.
prompt-invalid-yes-or-no = Введите «y» или «n».
prompt-enter-choice = Выберите вариант [1-{ $choice }, по умолчанию={ $default }]:

# ─── Options Screen ───────────────────────────────────────────────────────────
options-title = Параметры установки
install-dir = Папка установки:
storage-dir = Папка хранилища:
add-to-start-menu = Добавить в меню «Пуск»:
add-to-dock = Добавить в Dock:
add-desktop-shortcut = Создать ярлык на рабочем столе:
add-to-path = Добавить в PATH:
language = Язык 🌏︎:
storage-dir-note = Примечание. Папка хранилища будет использоваться для баз данных, журналов и данных пользователя. Убедитесь, что на диске достаточно свободного места.
browse = Обзор...
options-configured = Параметры настроены.
parent-directory-not-exists = Предупреждение: родительская папка «{ $path }» не существует.
create-dir-during-installation = Создать ее во время установки?
enter-number-range = Введите число от 1 до { $max }.

# ─── File Picker ──────────────────────────────────────────────────────────────
file-picker-title = Выбор папки
file-picker-select-folder = Выбрать папку
file-picker-select-file = Выбрать файл
file-picker-save-file = Сохранить файл
file-picker-back = Назад (Alt+B)
file-picker-forward = Вперед (Alt+F)
file-picker-up = Вверх (Alt+U)
file-picker-refresh = Обновить (Alt+R)
file-picker-new-folder = Новая папка (Alt+N)
file-picker-create = Создать (Alt+E)
file-picker-cancel-new-folder = Отмена (Alt+A)
file-picker-more-menu = Другие параметры
file-picker-show-hidden = Показывать скрытые файлы (Alt+H)
file-picker-path = Путь:
file-picker-file-name = Имя файла:
file-picker-places = Расположения
file-picker-home = Домашняя папка
file-picker-desktop = Рабочий стол
file-picker-documents = Документы
file-picker-downloads = Загрузки
file-picker-this-pc = Этот компьютер
file-picker-empty = (пусто)
file-picker-invalid-path = Недопустимый путь: { $path }
file-picker-folder-exists = «{ $name }» уже существует
file-picker-create-folder-failed = Не удалось создать папку: { $error }
file-picker-folder-name-empty = Имя папки не может быть пустым
file-picker-ok = ОК

# ─── Components Screen ────────────────────────────────────────────────────────
components-title = Выбор компонентов
components-instruction = Выберите компоненты для установки:
complete = Полная
complete-tooltip = Выбрать все дополнительные компоненты для полной установки
minimal = Минимальная
minimal-tooltip = Выбрать только обязательные компоненты для минимальной установки
selected-size = Выбрано: { $selected } (всего: { $total })
storage-space-note = Указанные размеры файлов отражают место, необходимое самому приложению. Ваши собственные документы займут дополнительное место; если вы не уверены, сколько вам понадобится, рекомендуем оставить свободными не менее 20 ГБ.
required = (обязательный)
toggle-prompt = Введите номер компонента, чтобы включить или выключить его:
option-toggle = Переключить
option-continue = Продолжить

# ─── Progress Screen ──────────────────────────────────────────────────────────
progress-title = Установка...
overall-progress = Общий ход выполнения (файлы): { $completed }/{ $total }
current-file = Текущий файл: { $path }
chunk-progress = Фрагмент { $current }/{ $total }
installation-log = Журнал установки:
starting-installation = Запуск установки...
downloading-file = Скачивание: { $path } (фрагментов: { $chunks })
downloading-chunk = Скачивание фрагмента { $current }/{ $total }...
using-cached-chunk = Используется фрагмент { $current }/{ $total } из кэша
file-installed = Установлено: { $path } (размер в байтах: { $size })
retry-error = Повтор { $attempt }/{ $max }: { $message }
error = Ошибка: { $message }
retry = Повторить
cancel = Отмена
installation-complete-count = Установка завершена. Установлено файлов: { $count }

# ─── Complete Screen ──────────────────────────────────────────────────────────
complete-title = Установка завершена!
install-success = Приложение { $app } успешно установлено.
quick-install-success = Установка { $app } успешно завершена.
launch-after-install = Запустить { $app } после закрытия
finish = Готово
summary = Сводка:
start-menu-shortcut = Ярлык в меню «Пуск»: { $value }
dock-shortcut = Ярлык в Dock: { $value }
desktop-shortcut = Ярлык на рабочем столе: { $value }
added-to-path = Добавлено в PATH: { $value }
yes = Да
no = Нет
launch-now-prompt = Запустить { $app } сейчас?
launching = Запуск { $app }...
thank-you = Благодарим за установку { $app }!

# ─── Repair Screen ────────────────────────────────────────────────────────────
repair-title = Восстановление установки
repair-description = Установка будет проверена и восстановлена. Отсутствующие или поврежденные файлы будут скачаны заново.
current-installation = Текущая установка:
location = Расположение: { $path }
start-repair = Начать восстановление
starting-repair = Запуск восстановления...
continue-repair-prompt = Продолжить восстановление?
repair-cancelled = Восстановление отменено.
repair-complete = Восстановление завершено!

# ─── Uninstall Screen ─────────────────────────────────────────────────────────
uninstall-title = Удаление { $app }
uninstall-warning = Предупреждение: приложение будет удалено из системы.
will-be-removed = Будут удалены:
application-files = Файлы приложения: { $path }
desktop-shortcuts = Ярлыки (меню «Пуск»/Dock и рабочий стол)
path-modifications = Изменения в PATH
data-not-removed = Примечание. Ваши файлы данных НЕ будут удалены.
data-location = Расположение данных: { $path }
uninstall = Удалить
starting-uninstall = Запуск удаления...
confirm-uninstall-prompt = Вы действительно хотите удалить приложение?
uninstall-cancelled = Удаление отменено.
removing-files = Удаление файлов...
uninstall-complete = Приложение { $app } удалено.

# ─── Navigation ───────────────────────────────────────────────────────────────
back = ← Назад
next = Далее →
install = Установить →

# ─── TUI-specific ─────────────────────────────────────────────────────────────
tui-intro-guidance = Этот мастер проведет вас через процесс установки. Вы можете настроить параметры установки или использовать значения по умолчанию.
unattended-mode = Автоматический режим: используются значения по умолчанию.
yes-no-help = Введите y или n; клавиша ВВОД выбирает значение по умолчанию.
number-choice-help = Введите номер варианта; клавиша ВВОД выбирает значение по умолчанию.
what-to-do = Что вы хотите сделать?
parent-dir-warning = Предупреждение: родительская папка для «{ $path }» не существует.
create-dir-prompt = Создать «{ $path }» во время установки?

# ─── Window Titles ────────────────────────────────────────────────────────────
window-installer = Установка { $app }
window-repair = { $app } — восстановление
window-uninstall = { $app } — удаление
