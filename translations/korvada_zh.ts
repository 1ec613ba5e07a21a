<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>tool</name>
    <message>
        <source>  none stored: the current queue prints as it is
</source>
        <translation>  未保存：当前队列按原样打印
</translation>
    </message>
    <message>
        <source> on %1 sheets (%2 a sheet)</source>
        <translation>，%1 张纸（每张 %2 页）</translation>
    </message>
    <message>
        <source> or </source>
        <translation> 或 </translation>
    </message>
    <message>
        <source> with %1</source>
        <translation>，条件 %1</translation>
    </message>
    <message>
        <source>%1 complete batches kept and marked printed (runs %2 to %3); --unprinted selects the rest</source>
        <translation>已保留 %1 个完整批次并标记为已打印（打印 %2 至 %3）；--unprinted 选出其余凭证</translation>
    </message>
    <message>
        <source>%1 files verified
</source>
        <translation>已校验 %1 个文件
</translation>
    </message>
    <message>
        <source>%1 is now in use for %2
</source>
        <translation>%2 现使用 %1
</translation>
    </message>
    <message>
        <source>%1 job %2</source>
        <translation>%1 作业 %2</translation>
    </message>
    <message>
        <source>%1 takes no further argument</source>
        <translation>%1 不再接受参数</translation>
    </message>
    <message>
        <source>%1 unprinted vouchers left out: a run on %2 is printing them
</source>
        <translation>未选 %1 张未打印凭证：%2 上的打印正在打印它们
</translation>
    </message>
    <message>
        <source>%1 vouchers
</source>
        <translation>共 %1 张凭证
</translation>
    </message>
    <message>
        <source>%1 vouchers, %2 images in %3
</source>
        <translation>%1 张凭证，%2 张图片，已写入 %3
</translation>
    </message>
    <message>
        <source>%1 vouchers, %2 pages in %3 PDF/A files archived to %4 (manifest.json SHA-256 %5)
</source>
        <translation>%1 张凭证，%2 页，共 %3 个 PDF/A 文件，已归档到 %4（manifest.json SHA-256 %5）
</translation>
    </message>
    <message>
        <source>%1 vouchers, %2 pages%3 %4 %5%6
</source>
        <translation>%1 张凭证，%2 页%3，%4 %5%6
</translation>
    </message>
    <message>
        <source>%1 vouchers, %2 pages%3 printed to %4%5
</source>
        <translation>%1 张凭证，%2 页%3，已打印到 %4%5
</translation>
    </message>
    <message>
        <source>%1 vouchers; PageDown/PageUp page through them, Esc closes
</source>
        <translation>共 %1 张凭证；PageDown/PageUp 翻页，Esc 关闭
</translation>
    </message>
    <message>
        <source>%1 vouchers; window captured to %2
</source>
        <translation>共 %1 张凭证；窗口已截图到 %2
</translation>
    </message>
    <message>
        <source>%1 vouchers; window described in %2
</source>
        <translation>共 %1 张凭证；窗口说明已写入 %2
</translation>
    </message>
    <message>
        <source>%1: %2 setting saved: paper %3 %4, %5 × %6 mm, %7, %8 a sheet%9
</source>
        <translation>%1：已保存%2设置：纸张 %3 %4，%5 × %6 mm，%7，每张 %8 页%9
</translation>
    </message>
    <message>
        <source>&apos;%1&apos; exists and is not an empty folder: refused, nothing was written
</source>
        <translation>&apos;%1&apos; 已存在且不是空文件夹：已拒绝，未写入任何内容
</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not N=VALUE with N from 0 to 47 and a number from %2 to %3</source>
        <translation>&apos;%1&apos; 不是 N=VALUE（N 为 0 到 47，值为 %2 到 %3 之间的数）</translation>
    </message>
    <message>
        <source>, logged as run %1</source>
        <translation>，记录为打印 %1</translation>
    </message>
    <message>
        <source>, logged as runs %1 to %2</source>
        <translation>，记录为打印 %1 至 %2</translation>
    </message>
    <message>
        <source>, queue %1</source>
        <translation>，队列 %1</translation>
    </message>
    <message>
        <source>--%1 &apos;%2&apos; holds &apos;%3&apos;, which is %4: refused, nothing was written</source>
        <translation>--%1 &apos;%2&apos; 指向 &apos;%3&apos;，它是 %4：已拒绝，未写入任何内容</translation>
    </message>
    <message>
        <source>--%1 &apos;%2&apos; is %3: refused, nothing was written</source>
        <translation>--%1 &apos;%2&apos; 是 %3：已拒绝，未写入任何内容</translation>
    </message>
    <message>
        <source>--%1 is not an option of %2</source>
        <translation>--%1 不是 %2 的选项</translation>
    </message>
    <message>
        <source>--%1 needs YYYY-MM, not &apos;%2&apos;</source>
        <translation>--%1 需要 YYYY-MM，而不是 &apos;%2&apos;</translation>
    </message>
    <message>
        <source>--%1: &apos;%2&apos; is a folder, not a file</source>
        <translation>--%1：&apos;%2&apos; 是文件夹，不是文件</translation>
    </message>
    <message>
        <source>--%1: &apos;%2&apos; is not LOW:HIGH (either side may be empty)</source>
        <translation>--%1：&apos;%2&apos; 不是 LOW:HIGH（任一侧可为空）</translation>
    </message>
    <message>
        <source>--%1: &apos;%2&apos; is not a date (YYYY-MM-DD)</source>
        <translation>--%1：&apos;%2&apos; 不是日期（YYYY-MM-DD）</translation>
    </message>
    <message>
        <source>--%1: &apos;%2&apos; is not a number from %3 to %4</source>
        <translation>--%1：&apos;%2&apos; 不是 %3 到 %4 之间的数</translation>
    </message>
    <message>
        <source>--%1: &apos;%2&apos; is not a whole number from %3 to %4</source>
        <translation>--%1：&apos;%2&apos; 不是 %3 到 %4 之间的整数</translation>
    </message>
    <message>
        <source>--%1: the folder of &apos;%2&apos; does not exist</source>
        <translation>--%1：&apos;%2&apos; 所在的文件夹不存在</translation>
    </message>
    <message>
        <source>--%1: the range %2 is reversed</source>
        <translation>--%1：范围 %2 上下颠倒</translation>
    </message>
    <message>
        <source>--from-page %1: run %2 has %3 pages</source>
        <translation>--from-page %1：打印 %2 只有 %3 页</translation>
    </message>
    <message>
        <source>--from-page needs --reprint RUN</source>
        <translation>--from-page 需要 --reprint RUN</translation>
    </message>
    <message>
        <source>--kind: &apos;%1&apos; is not one of 收 付 转 记 现 银</source>
        <translation>--kind：&apos;%1&apos; 不是 收 付 转 记 现 银 之一</translation>
    </message>
    <message>
        <source>--numbering: &apos;%1&apos; is not one of %2</source>
        <translation>--numbering：&apos;%1&apos; 不是 %2 之一</translation>
    </message>
    <message>
        <source>--overlay-editor: &apos;receipt&apos; or &apos;general&apos;, not &apos;%1&apos;</source>
        <translation>--overlay-editor：应为 &apos;receipt&apos; 或 &apos;general&apos;，而不是 &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--paper: &apos;%1&apos; is no Windows paper code of a standard size (A4 is 9, A5 11; 39 is voucher stationery; --size gives other sizes)</source>
        <translation>--paper：&apos;%1&apos; 不是标准纸张的 Windows 纸张代码（A4 为 9，A5 为 11；39 为凭证纸；其他尺寸用 --size）</translation>
    </message>
    <message>
        <source>--printer QUEUE names the queue whose setting is stored</source>
        <translation>--printer QUEUE 指定要保存其设置的队列</translation>
    </message>
    <message>
        <source>--query is a complete list query: it takes no filter options</source>
        <translation>--query 是完整的列表查询：不能再加筛选选项</translation>
    </message>
    <message>
        <source>--record and --page count from 1</source>
        <translation>--record 和 --page 从 1 开始计数</translation>
    </message>
    <message>
        <source>--reprint prints the vouchers of a run: it takes no --%1</source>
        <translation>--reprint 重打一次打印的凭证：不能再加 --%1</translation>
    </message>
    <message>
        <source>--run shows one run: it takes no --from, --to or --voucher</source>
        <translation>--run 只显示一次打印：不能再加 --from、--to 或 --voucher</translation>
    </message>
    <message>
        <source>--seed needs a whole number</source>
        <translation>--seed 需要整数</translation>
    </message>
    <message>
        <source>--size: &apos;%1&apos; is not WIDTHxHEIGHTmm with sides from 10 to 2000 mm</source>
        <translation>--size：&apos;%1&apos; 不是 WIDTHxHEIGHTmm（边长 10 到 2000 mm）</translation>
    </message>
    <message>
        <source>--unit: &apos;mm&apos; or &apos;twips&apos;, not &apos;%1&apos;</source>
        <translation>--unit：应为 &apos;mm&apos; 或 &apos;twips&apos;，而不是 &apos;%1&apos;</translation>
    </message>
    <message>
        <source>Did you mean %1?</source>
        <translation>是否要输入 %1？</translation>
    </message>
    <message>
        <source>No archive folder &apos;%1&apos;</source>
        <translation>没有归档文件夹 &apos;%1&apos;</translation>
    </message>
    <message>
        <source>No display: set DISPLAY or WAYLAND_DISPLAY to open the preview window</source>
        <translation>没有显示器：请设置 DISPLAY 或 WAYLAND_DISPLAY 以打开预览窗口</translation>
    </message>
    <message>
        <source>No folder can be created beside the archive: %1</source>
        <translation>无法在归档旁创建文件夹：%1</translation>
    </message>
    <message>
        <source>No free temporary name beside the archive</source>
        <translation>归档旁没有可用的临时名称</translation>
    </message>
    <message>
        <source>No overlay format &apos;%1&apos; for %2</source>
        <translation>%2 没有套打格式 &apos;%1&apos;</translation>
    </message>
    <message>
        <source>No screen for the preview window</source>
        <translation>没有可显示预览窗口的屏幕</translation>
    </message>
    <message>
        <source>No temporary folder for the settings of the run</source>
        <translation>没有存放本次打印设置的临时文件夹</translation>
    </message>
    <message>
        <source>SQLite&apos;s %1 file of the database of --db</source>
        <translation>--db 数据库的 SQLite %1 文件</translation>
    </message>
    <message>
        <source>The PDF cannot be written</source>
        <translation>无法写入 PDF</translation>
    </message>
    <message>
        <source>The archive could not be put in place: %1</source>
        <translation>无法将归档放到位：%1</translation>
    </message>
    <message>
        <source>The folder cannot be created</source>
        <translation>无法创建文件夹</translation>
    </message>
    <message>
        <source>The folder of the archive does not exist</source>
        <translation>归档所在的文件夹不存在</translation>
    </message>
    <message>
        <source>The image cannot be written</source>
        <translation>无法写入图片</translation>
    </message>
    <message>
        <source>The image cannot be written: %1</source>
        <translation>无法写入图片：%1</translation>
    </message>
    <message>
        <source>The preview window could not be opened</source>
        <translation>无法打开预览窗口</translation>
    </message>
    <message>
        <source>The screenshot cannot be written</source>
        <translation>无法写入截图</translation>
    </message>
    <message>
        <source>The window&apos;s description cannot be written</source>
        <translation>无法写入窗口说明</translation>
    </message>
    <message>
        <source>This build has no preview window (Qt Widgets was not found)</source>
        <translation>此版本没有预览窗口（未找到 Qt Widgets）</translation>
    </message>
    <message>
        <source>Try &apos;korvada %1 --help&apos;.</source>
        <translation>请参阅 &apos;korvada %1 --help&apos;。</translation>
    </message>
    <message>
        <source>Try &apos;korvada --help&apos;.</source>
        <translation>请参阅 &apos;korvada --help&apos;。</translation>
    </message>
    <message>
        <source>accepted</source>
        <translation>已受理</translation>
    </message>
    <message>
        <source>accepted as</source>
        <translation>已受理为</translation>
    </message>
    <message>
        <source>an archive needs --%1</source>
        <translation>归档需要 --%1</translation>
    </message>
    <message>
        <source>between %1 and %2</source>
        <translation>（%1 至 %2）</translation>
    </message>
    <message>
        <source>calibrate takes --pdf FILE or --printer QUEUE</source>
        <translation>calibrate 需要 --pdf FILE 或 --printer QUEUE</translation>
    </message>
    <message>
        <source>calibration sheet of %1 items: %2
</source>
        <translation>%1 项的校准页：%2
</translation>
    </message>
    <message>
        <source>cancelled</source>
        <translation>已取消</translation>
    </message>
    <message>
        <source>cancelled: </source>
        <translation>已取消：</translation>
    </message>
    <message>
        <source>cancelled: no archive was made
</source>
        <translation>已取消：未生成归档
</translation>
    </message>
    <message>
        <source>cancelled: nothing printed, no voucher marked printed
</source>
        <translation>已取消：未打印任何内容，没有凭证被标记为已打印
</translation>
    </message>
    <message>
        <source>completed</source>
        <translation>已完成</translation>
    </message>
    <message>
        <source>date</source>
        <translation>日期</translation>
    </message>
    <message>
        <source>error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>失败</translation>
    </message>
    <message>
        <source>fitted to the ruled form of %1 vouchers (%2)
</source>
        <translation>已按%1凭证的表格调整（%2）
</translation>
    </message>
    <message>
        <source>give a PATH for SQLite or --pg for PostgreSQL</source>
        <translation>请给出 SQLite 的 PATH 或 PostgreSQL 的 --pg</translation>
    </message>
    <message>
        <source>give either --portrait or --landscape</source>
        <translation>请给出 --portrait 或 --landscape 之一</translation>
    </message>
    <message>
        <source>give either a PATH or --pg, not both</source>
        <translation>只能给出 PATH 或 --pg 之一，不能同时给出</translation>
    </message>
    <message>
        <source>give exactly one PATH</source>
        <translation>请只给出一个 PATH</translation>
    </message>
    <message>
        <source>give one of --paper CODE, --size WxHmm or --voucher-paper</source>
        <translation>请给出 --paper CODE、--size WxHmm 或 --voucher-paper 之一</translation>
    </message>
    <message>
        <source>info</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>interrupted
</source>
        <translation>已中断
</translation>
    </message>
    <message>
        <source>interrupted after the output was complete: kept, %1 vouchers marked
</source>
        <translation>输出完成后被中断：已保留，%1 张凭证已标记
</translation>
    </message>
    <message>
        <source>kind</source>
        <translation>类型</translation>
    </message>
    <message>
        <source>landscape</source>
        <translation>横向</translation>
    </message>
    <message>
        <source>name an action: show, set, save, use, list, preview, calibrate or fit-form</source>
        <translation>请指定操作：show、set、save、use、list、preview、calibrate 或 fit-form</translation>
    </message>
    <message>
        <source>name the archive folder: archive verify DIR</source>
        <translation>请指定归档文件夹：archive verify DIR</translation>
    </message>
    <message>
        <source>name the database with either --db PATH (SQLite), --odbc &quot;DRIVER={FreeTDS};…&quot; or --pg &quot;host=… dbname=… user=…&quot;</source>
        <translation>用 --db PATH（SQLite）、--odbc &quot;DRIVER={FreeTDS};…&quot; 或 --pg &quot;host=… dbname=… user=…&quot; 之一指定数据库</translation>
    </message>
    <message>
        <source>name the folder for the images with --png DIR</source>
        <translation>用 --png DIR 指定图片文件夹</translation>
    </message>
    <message>
        <source>name the output with either --pdf FILE or --printer QUEUE</source>
        <translation>用 --pdf FILE 或 --printer QUEUE 之一指定输出</translation>
    </message>
    <message>
        <source>name the print type with either --normal or --overlay</source>
        <translation>用 --normal 或 --overlay 之一指定打印方式</translation>
    </message>
    <message>
        <source>no</source>
        <translation>否</translation>
    </message>
    <message>
        <source>no print log in this database: nothing printed yet
</source>
        <translation>此数据库没有打印日志：尚未打印过
</translation>
    </message>
    <message>
        <source>no print log in this database: there is no run %1 to reprint</source>
        <translation>此数据库没有打印日志：没有可重打的打印 %1</translation>
    </message>
    <message>
        <source>no printer settings are stored yet ([100打印机设置] does not exist)
</source>
        <translation>尚未保存打印机设置（[100打印机设置] 不存在）
</translation>
    </message>
    <message>
        <source>no run %1 in the print log</source>
        <translation>打印日志中没有打印 %1</translation>
    </message>
    <message>
        <source>no vouchers %1</source>
        <translation>没有选出凭证%1</translation>
    </message>
    <message>
        <source>no vouchers selected</source>
        <translation>没有选出凭证</translation>
    </message>
    <message>
        <source>normal</source>
        <translation>正常打印</translation>
    </message>
    <message>
        <source>normal (正常打印)</source>
        <translation>正常打印</translation>
    </message>
    <message>
        <source>number</source>
        <translation>凭证号</translation>
    </message>
    <message>
        <source>on %1</source>
        <translation>（%1）</translation>
    </message>
    <message>
        <source>operator</source>
        <translation>操作员</translation>
    </message>
    <message>
        <source>option --%1 needs a whole number, not &apos;%2&apos;</source>
        <translation>选项 --%1 需要整数，而不是 &apos;%2&apos;</translation>
    </message>
    <message>
        <source>output</source>
        <translation>输出</translation>
    </message>
    <message>
        <source>overlay</source>
        <translation>套打</translation>
    </message>
    <message>
        <source>overlay (套打)</source>
        <translation>套打</translation>
    </message>
    <message>
        <source>page</source>
        <translation>页码</translation>
    </message>
    <message>
        <source>pages</source>
        <translation>页数</translation>
    </message>
    <message>
        <source>portrait</source>
        <translation>纵向</translation>
    </message>
    <message>
        <source>position</source>
        <translation>序号</translation>
    </message>
    <message>
        <source>preview takes --png FILE</source>
        <translation>preview 需要 --png FILE</translation>
    </message>
    <message>
        <source>printed</source>
        <translation>已打印</translation>
    </message>
    <message>
        <source>printed as</source>
        <translation>已打印为</translation>
    </message>
    <message>
        <source>printer takes one action: show or set</source>
        <translation>printer 需要一个操作：show 或 set</translation>
    </message>
    <message>
        <source>question</source>
        <translation>询问</translation>
    </message>
    <message>
        <source>reprint</source>
        <translation>重打</translation>
    </message>
    <message>
        <source>run</source>
        <translation>打印</translation>
    </message>
    <message>
        <source>run %1 printed no voucher (%2)</source>
        <translation>打印 %1 没有打印任何凭证（%2）</translation>
    </message>
    <message>
        <source>run %1, %2 to %3, %4 (%5), %6, %7 pages, %8 vouchers, %9
</source>
        <translation>打印 %1，%2 至 %3，%4（%5），%6，%7 页，%8 张凭证，%9
</translation>
    </message>
    <message>
        <source>running</source>
        <translation>进行中</translation>
    </message>
    <message>
        <source>save takes a name that is not blank</source>
        <translation>save 的名称不能为空</translation>
    </message>
    <message>
        <source>save takes the name of the format</source>
        <translation>save 需要格式名称</translation>
    </message>
    <message>
        <source>saved as %1
</source>
        <translation>已另存为 %1
</translation>
    </message>
    <message>
        <source>saved to %1
</source>
        <translation>已保存到 %1
</translation>
    </message>
    <message>
        <source>selected by the --query text</source>
        <translation>（--query 所选）</translation>
    </message>
    <message>
        <source>serial</source>
        <translation>连续编号</translation>
    </message>
    <message>
        <source>set takes N=VALUE pairs, for example 17=250</source>
        <translation>set 需要 N=VALUE，例如 17=250</translation>
    </message>
    <message>
        <source>shared</source>
        <translation>共用</translation>
    </message>
    <message>
        <source>started</source>
        <translation>开始</translation>
    </message>
    <message>
        <source>state</source>
        <translation>状态</translation>
    </message>
    <message>
        <source>the database of --db</source>
        <translation>--db 的数据库</translation>
    </message>
    <message>
        <source>the date range %1 to %2 is reversed</source>
        <translation>日期范围 %1 至 %2 前后颠倒</translation>
    </message>
    <message>
        <source>total</source>
        <translation>合计</translation>
    </message>
    <message>
        <source>type</source>
        <translation>方式</translation>
    </message>
    <message>
        <source>unexpected argument &apos;%1&apos;</source>
        <translation>多余的参数 &apos;%1&apos;</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>未知</translation>
    </message>
    <message>
        <source>unknown action &apos;%1&apos;: show or set</source>
        <translation>未知操作 &apos;%1&apos;：show 或 set</translation>
    </message>
    <message>
        <source>unknown action &apos;%1&apos;: show, set, save, use, list, preview, calibrate or fit-form</source>
        <translation>未知操作 &apos;%1&apos;：show、set、save、use、list、preview、calibrate 或 fit-form</translation>
    </message>
    <message>
        <source>unknown command &apos;%1&apos;</source>
        <translation>未知命令 &apos;%1&apos;</translation>
    </message>
    <message>
        <source>unknown option %1%2</source>
        <translation>未知选项 %1%2</translation>
    </message>
    <message>
        <source>use takes --format NAME</source>
        <translation>use 需要 --format NAME</translation>
    </message>
    <message>
        <source>user-defined</source>
        <translation>自定义</translation>
    </message>
    <message>
        <source>voucher %1, page %2: form and overlay data (red) in %3
</source>
        <translation>凭证 %1 第 %2 页：表格与套打数据（红色）已写入 %3
</translation>
    </message>
    <message>
        <source>voucher stationery 300 × 139.7 mm</source>
        <translation>凭证纸 300 × 139.7 mm</translation>
    </message>
    <message>
        <source>vouchers</source>
        <translation>凭证数</translation>
    </message>
    <message>
        <source>warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>warning: stored printer settings not applied: %1
</source>
        <translation>警告：未应用已保存的打印机设置：%1
</translation>
    </message>
    <message>
        <source>warning: the default orientation of %1 is unchanged (%2)
</source>
        <translation>警告：%1 的默认方向未改变（%2）
</translation>
    </message>
    <message>
        <source>workstation</source>
        <translation>工作站</translation>
    </message>
    <message>
        <source>workstation %1&apos;s</source>
        <translation>工作站 %1 的</translation>
    </message>
    <message>
        <source>yes</source>
        <translation>是</translation>
    </message>
</context>
</TS>
