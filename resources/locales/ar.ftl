
# ─── Application ──────────────────────────────────────────────────────────────
# app-name = Selvane

# ─── Intro Screen ─────────────────────────────────────────────────────────────
welcome-message = مرحبًا بك في معالج التثبيت
theme = السمة:
theme-auto = 🔄 اكتشاف تلقائي
theme-light = ☀ فاتح
theme-dark = 🌙 داكن
quick-install = تثبيت سريع
customize = تخصيص...
quick-install-prompt = هل تريد استخدام التثبيت السريع بالإعدادات الافتراضية؟
read-license-button = قراءة الترخيص
read-license-prompt = (أو 'l' لقراءة نص الترخيص كاملًا):
license-header = الترخيص
press-enter-to-return = اضغط Enter للعودة...
press-enter-to-continue = اضغط Enter للمتابعة...
pager-continue = -- المزيد -- (Enter للمتابعة، q للإغلاق):
intro-invalid-input = الرجاء إدخال 'y' أو 'n'، أو 'l' لعرض الترخيص.
prompt-invalid-yes-or-no = الرجاء إدخال 'y' أو 'n'.
prompt-enter-choice = أدخل اختيارك [1-{ $choice }، الافتراضي={ $default }]:

# ─── Options Screen ───────────────────────────────────────────────────────────
options-title = خيارات التثبيت
install-dir = مجلد التثبيت:
storage-dir = مجلد التخزين:
add-to-start-menu = إضافة إلى قائمة "ابدأ":
add-to-dock = إضافة إلى Dock:
add-desktop-shortcut = إضافة اختصار إلى سطح المكتب:
add-to-path = إضافة إلى PATH:
language = اللغة 🌏︎:
storage-dir-note = ملاحظة: سيُستخدم مجلد التخزين لقواعد البيانات والسجلات وبيانات المستخدم. تأكد من توفر مساحة كافية على القرص.
browse = استعراض...
options-configured = تم تكوين الخيارات بنجاح.
parent-directory-not-exists = تحذير: المجلد الأصل "{ $path }" غير موجود.
create-dir-during-installation = هل تريد إنشاءه أثناء التثبيت؟
enter-number-range = الرجاء إدخال رقم من 1 إلى { $max }.

# ─── File Picker ──────────────────────────────────────────────────────────────
file-picker-title = تحديد مجلد
file-picker-select-folder = تحديد المجلد
file-picker-select-file = تحديد الملف
file-picker-save-file = حفظ الملف
file-picker-back = رجوع (Alt+B)
file-picker-forward = للأمام (Alt+F)
file-picker-up = لأعلى (Alt+U)
file-picker-refresh = تحديث (Alt+R)
file-picker-new-folder = مجلد جديد (Alt+N)
file-picker-create = إنشاء (Alt+E)
file-picker-cancel-new-folder = إلغاء (Alt+A)
file-picker-more-menu = مزيد من الخيارات
file-picker-show-hidden = إظهار الملفات المخفية (Alt+H)
file-picker-path = المسار:
file-picker-file-name = اسم الملف:
file-picker-places = الأماكن
file-picker-home = المجلد الرئيسي
file-picker-desktop = سطح المكتب
file-picker-documents = المستندات
file-picker-downloads = التنزيلات
file-picker-this-pc = هذا الكمبيوتر
file-picker-empty = (فارغ)
file-picker-invalid-path = مسار غير صالح: { $path }
file-picker-folder-exists = "{ $name }" موجود بالفعل
file-picker-create-folder-failed = تعذر إنشاء المجلد: { $error }
file-picker-folder-name-empty = لا يمكن أن يكون اسم المجلد فارغًا
file-picker-ok = موافق

# ─── Components Screen ────────────────────────────────────────────────────────
components-title = تحديد المكونات
components-instruction = اختر المكونات المراد تثبيتها:
complete = كامل
complete-tooltip = تحديد كل المكونات الاختيارية لتثبيت كامل
minimal = الحد الأدنى
minimal-tooltip = تحديد المكونات المطلوبة فقط لتثبيت بالحد الأدنى
selected-size = المحدد: { $selected } (من إجمالي { $total })
storage-space-note = تعكس أحجام الملفات هذه مساحة التخزين التي يحتاجها التطبيق نفسه. ستشغل مستنداتك الخاصة مساحة إضافية؛ وإذا لم تكن متأكدًا من المساحة التي ستحتاجها، فننصحك بترك 20 غيغابايت على الأقل من المساحة الحرة.
required = (مطلوب)
toggle-prompt = أدخل رقم المكون لتحديده أو إلغاء تحديده:
option-toggle = تبديل التحديد
option-continue = متابعة

# ─── Progress Screen ──────────────────────────────────────────────────────────
progress-title = جارٍ التثبيت...
overall-progress = التقدم الإجمالي (الملفات): { $completed }/{ $total }
current-file = الملف الحالي: { $path }
chunk-progress = الجزء { $current }/{ $total }
installation-log = سجل التثبيت:
starting-installation = جارٍ بدء التثبيت...
downloading-file = جارٍ التنزيل: { $path } (عدد الأجزاء: { $chunks })
downloading-chunk = جارٍ تنزيل الجزء { $current }/{ $total }...
using-cached-chunk = استخدام الجزء { $current }/{ $total } من ذاكرة التخزين المؤقت
file-installed = تم التثبيت: { $path } (الحجم بالبايت: { $size })
retry-error = إعادة المحاولة { $attempt }/{ $max }: { $message }
error = خطأ: { $message }
retry = إعادة المحاولة
cancel = إلغاء الأمر
installation-complete-count = اكتمل التثبيت. عدد الملفات المثبتة: { $count }

# ─── Complete Screen ──────────────────────────────────────────────────────────
complete-title = اكتمل التثبيت!
install-success = تم تثبيت { $app } بنجاح.
quick-install-success = تم الآن تثبيت { $app } بنجاح.
launch-after-install = تشغيل { $app } بعد الإغلاق
finish = إنهاء
summary = الملخص:
start-menu-shortcut = اختصار قائمة "ابدأ": { $value }
dock-shortcut = اختصار Dock: { $value }
desktop-shortcut = اختصار سطح المكتب: { $value }
added-to-path = تمت الإضافة إلى PATH: { $value }
yes = نعم
no = لا
launch-now-prompt = هل تريد تشغيل { $app } الآن؟
launching = جارٍ تشغيل { $app }...
thank-you = شكرًا لك على تثبيت { $app }!

# ─── Repair Screen ────────────────────────────────────────────────────────────
repair-title = إصلاح التثبيت
repair-description = سيتم التحقق من التثبيت وإصلاحه، وسيُعاد تنزيل الملفات المفقودة أو التالفة.
current-installation = التثبيت الحالي:
location = الموقع: { $path }
start-repair = بدء الإصلاح
starting-repair = جارٍ بدء الإصلاح...
continue-repair-prompt = هل تريد متابعة الإصلاح؟
repair-cancelled = تم إلغاء الإصلاح.
repair-complete = اكتمل الإصلاح!

# ─── Uninstall Screen ─────────────────────────────────────────────────────────
uninstall-title = إلغاء تثبيت { $app }
uninstall-warning = تحذير: سيؤدي هذا إلى إزالة التطبيق من نظامك.
will-be-removed = ستتم إزالة ما يلي:
application-files = ملفات التطبيق: { $path }
desktop-shortcuts = الاختصارات (قائمة "ابدأ"/Dock وسطح المكتب)
path-modifications = تعديلات PATH
data-not-removed = ملاحظة: لن تتم إزالة ملفات بياناتك.
data-location = موقع البيانات: { $path }
uninstall = إلغاء التثبيت
starting-uninstall = جارٍ بدء إلغاء التثبيت...
confirm-uninstall-prompt = هل تريد بالتأكيد إلغاء التثبيت؟
uninstall-cancelled = تم إلغاء عملية إلغاء التثبيت.
removing-files = جارٍ إزالة الملفات...
uninstall-complete = تم إلغاء تثبيت { $app }.

# ─── Navigation ───────────────────────────────────────────────────────────────
back = ← السابق
next = التالي →
install = تثبيت →

# ─── TUI-specific ─────────────────────────────────────────────────────────────
tui-intro-guidance = سيرشدك هذا المعالج خلال عملية التثبيت. يمكنك تخصيص خيارات التثبيت أو استخدام الإعدادات الافتراضية.
unattended-mode = التشغيل في الوضع غير المراقَب؛ تُستخدم القيم الافتراضية.
yes-no-help = اكتب y أو n؛ ويختار Enter القيمة الافتراضية.
number-choice-help = اكتب رقم أحد الخيارات؛ ويختار Enter القيمة الافتراضية.
what-to-do = ماذا تريد أن تفعل؟
parent-dir-warning = تحذير: المجلد الأصل للمسار "{ $path }" غير موجود.
create-dir-prompt = هل تريد إنشاء "{ $path }" أثناء التثبيت؟

# ─── Window Titles ────────────────────────────────────────────────────────────
window-installer = مثبت { $app }
window-repair = { $app } - إصلاح
window-uninstall = { $app } - إلغاء التثبيت
