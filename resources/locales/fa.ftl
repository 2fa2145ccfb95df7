
# ─── Application ──────────────────────────────────────────────────────────────
# app-name = Selvane

# ─── Intro Screen ─────────────────────────────────────────────────────────────
welcome-message = به راهنمای نصب خوش آمدید
theme = طرح زمینه:
theme-auto = 🔄 تشخیص خودکار
theme-light = ☀ روشن
theme-dark = 🌙 تیره
quick-install = نصب سریع
customize = سفارشی‌سازی...
quick-install-prompt = آیا نصب سریع با تنظیمات پیش‌فرض انجام شود؟
read-license-button = خواندن مجوز
read-license-prompt = (یا «l» برای خواندن متن کامل مجوز):
license-header = مجوز
press-enter-to-return = برای بازگشت Enter را فشار دهید...
press-enter-to-continue = برای ادامه Enter را فشار دهید...
pager-continue = -- بیشتر -- (Enter برای ادامه، q برای بستن):
intro-invalid-input = لطفاً «y» یا «n» را وارد کنید، یا برای دیدن مجوز «l» را وارد کنید.
prompt-invalid-yes-or-no = لطفاً «y» یا «n» را وارد کنید.
prompt-enter-choice = گزینه را وارد کنید [1-{ $choice }، پیش‌فرض={ $default }]:

# ─── Options Screen ───────────────────────────────────────────────────────────
options-title = گزینه‌های نصب
install-dir = پوشه نصب:
storage-dir = پوشه ذخیره‌سازی:
add-to-start-menu = افزودن به منوی «شروع»:
add-to-dock = افزودن به Dock:
add-desktop-shortcut = افزودن میان‌بر به میز کار:
add-to-path = افزودن به PATH:
language = زبان 🌏︎:
storage-dir-note = توجه: پوشه ذخیره‌سازی برای پایگاه‌های داده، گزارش‌ها و داده‌های کاربر استفاده می‌شود. مطمئن شوید فضای کافی روی دیسک موجود است.
browse = مرور...
options-configured = گزینه‌ها با موفقیت پیکربندی شد.
parent-directory-not-exists = هشدار: پوشه والد «{ $path }» وجود ندارد.
create-dir-during-installation = آیا هنگام نصب ایجاد شود؟
enter-number-range = لطفاً عددی بین 1 و { $max } وارد کنید.

# ─── File Picker ──────────────────────────────────────────────────────────────
file-picker-title = انتخاب پوشه
file-picker-select-folder = انتخاب این پوشه
file-picker-select-file = انتخاب فایل
file-picker-save-file = ذخیره فایل
file-picker-back = بازگشت (Alt+B)
file-picker-forward = جلو (Alt+F)
file-picker-up = بالا (Alt+U)
file-picker-refresh = بازخوانی (Alt+R)
file-picker-new-folder = پوشه جدید (Alt+N)
file-picker-create = ایجاد (Alt+E)
file-picker-cancel-new-folder = لغو (Alt+A)
file-picker-more-menu = گزینه‌های بیشتر
file-picker-show-hidden = نمایش فایل‌های پنهان (Alt+H)
file-picker-path = مسیر:
file-picker-file-name = نام فایل:
file-picker-places = مکان‌ها
file-picker-home = پوشه خانگی
file-picker-desktop = میز کار
file-picker-documents = اسناد
file-picker-downloads = بارگیری‌ها
file-picker-this-pc = این رایانه
file-picker-empty = (خالی)
file-picker-invalid-path = مسیر نامعتبر: { $path }
file-picker-folder-exists = «{ $name }» از قبل وجود دارد
file-picker-create-folder-failed = ایجاد پوشه ناموفق بود: { $error }
file-picker-folder-name-empty = نام پوشه نمی‌تواند خالی باشد
file-picker-ok = تأیید

# ─── Components Screen ────────────────────────────────────────────────────────
components-title = انتخاب مؤلفه‌ها
components-instruction = مؤلفه‌هایی را که می‌خواهید نصب شوند انتخاب کنید:
complete = کامل
complete-tooltip = انتخاب همه مؤلفه‌های اختیاری برای نصب کامل
minimal = حداقل
minimal-tooltip = انتخاب فقط مؤلفه‌های ضروری برای نصب حداقلی
selected-size = انتخاب‌شده: { $selected } (از مجموع { $total })
storage-space-note = این اندازه‌ها فقط فضای ذخیره‌سازی لازم برای خود برنامه را نشان می‌دهند. اسناد شخصی شما فضای بیشتری اشغال خواهند کرد؛ اگر مطمئن نیستید به چه مقدار فضا نیاز دارید، توصیه می‌کنیم دست‌کم 20 گیگابایت فضای خالی داشته باشید.
required = (ضروری)
toggle-prompt = شماره مؤلفه را برای تغییر انتخاب آن وارد کنید:
option-toggle = تغییر انتخاب
option-continue = ادامه

# ─── Progress Screen ──────────────────────────────────────────────────────────
progress-title = در حال نصب...
overall-progress = پیشرفت کلی: { $completed }/{ $total } فایل
current-file = فایل فعلی: { $path }
chunk-progress = قطعه { $current }/{ $total }
installation-log = گزارش نصب:
starting-installation = در حال شروع نصب...
downloading-file = در حال بارگیری: { $path } ({ $chunks } قطعه)
downloading-chunk = در حال بارگیری قطعه { $current }/{ $total }...
using-cached-chunk = استفاده از قطعه { $current }/{ $total } از حافظه نهان
file-installed = نصب شد: { $path } ({ $size } بایت)
retry-error = تلاش دوباره { $attempt }/{ $max }: { $message }
error = خطا: { $message }
retry = تلاش دوباره
cancel = لغو
installation-complete-count = نصب کامل شد: { $count } فایل نصب شد.

# ─── Complete Screen ──────────────────────────────────────────────────────────
complete-title = نصب کامل شد!
install-success = { $app } با موفقیت نصب شد.
quick-install-success = اکنون { $app } با موفقیت نصب شده است.
launch-after-install = اجرای { $app } پس از بستن
finish = پایان
summary = خلاصه:
start-menu-shortcut = میان‌بر منوی «شروع»: { $value }
dock-shortcut = میان‌بر Dock: { $value }
desktop-shortcut = میان‌بر میز کار: { $value }
added-to-path = افزوده‌شده به PATH: { $value }
yes = بله
no = خیر
launch-now-prompt = آیا { $app } اکنون اجرا شود؟
launching = در حال اجرای { $app }...
thank-you = از اینکه { $app } را نصب کردید سپاسگزاریم!

# ─── Repair Screen ────────────────────────────────────────────────────────────
repair-title = تعمیر نصب
repair-description = این کار نصب شما را بررسی و تعمیر می‌کند. فایل‌های گم‌شده یا خراب دوباره بارگیری می‌شوند.
current-installation = نصب فعلی:
location = مکان: { $path }
start-repair = شروع تعمیر
starting-repair = در حال شروع تعمیر...
continue-repair-prompt = آیا تعمیر ادامه یابد؟
repair-cancelled = تعمیر لغو شد.
repair-complete = تعمیر کامل شد!

# ─── Uninstall Screen ─────────────────────────────────────────────────────────
uninstall-title = حذف نصب { $app }
uninstall-warning = هشدار: این کار برنامه را از سیستم شما حذف می‌کند.
will-be-removed = موارد زیر حذف خواهند شد:
application-files = فایل‌های برنامه: { $path }
desktop-shortcuts = میان‌برها (منوی «شروع»/Dock و میز کار)
path-modifications = تغییرات PATH
data-not-removed = توجه: فایل‌های داده شما حذف نخواهند شد.
data-location = مکان داده‌ها: { $path }
uninstall = حذف نصب
starting-uninstall = در حال شروع حذف نصب...
confirm-uninstall-prompt = آیا مطمئن هستید که می‌خواهید برنامه را حذف نصب کنید؟
uninstall-cancelled = حذف نصب لغو شد.
removing-files = در حال حذف فایل‌ها...
uninstall-complete = نصب { $app } حذف شد.

# ─── Navigation ───────────────────────────────────────────────────────────────
back = ← قبلی
next = بعدی →
install = نصب →

# ─── TUI-specific ─────────────────────────────────────────────────────────────
tui-intro-guidance = این راهنما شما را در مراحل نصب همراهی می‌کند. می‌توانید گزینه‌های نصب را سفارشی کنید یا از مقادیر پیش‌فرض استفاده کنید.
unattended-mode = اجرا در حالت بدون نظارت؛ از مقادیر پیش‌فرض استفاده می‌شود.
yes-no-help = y یا n را تایپ کنید؛ با Enter مقدار پیش‌فرض انتخاب می‌شود.
number-choice-help = شماره یک گزینه را تایپ کنید؛ با Enter مقدار پیش‌فرض انتخاب می‌شود.
what-to-do = چه کاری می‌خواهید انجام دهید؟
parent-dir-warning = هشدار: پوشه والد مسیر «{ $path }» وجود ندارد.
create-dir-prompt = آیا «{ $path }» هنگام نصب ایجاد شود؟

# ─── Window Titles ────────────────────────────────────────────────────────────
window-installer = نصب‌کننده { $app }
window-repair = { $app } - تعمیر
window-uninstall = { $app } - حذف نصب
